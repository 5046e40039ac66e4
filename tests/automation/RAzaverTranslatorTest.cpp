/*
 * Checks the message texts that TTranslatorRAzaver switches between Portuguese, English, Spanish
 * and Farsi. The tests select a language with SetTranslator and read the outcome through MsgText
 * and StatusText, which take no translator argument, so the selected language is state shared
 * beyond the fixture's own object. A few tests read Portuguese texts before they select anything
 * and so depend on the table being back in Portuguese when they start.
 */
#include "automation/RAzaverTranslator.h"

#include <gtest/gtest.h>

namespace tmx::test {
namespace {

class TranslatorTest : public ::testing::Test {
 protected:
  // Selecting a language also undoes a text replaced through SetResourceString, so neither a
  // language nor a replaced text leaks into the next test, even when this one fails.
  void TearDown() override { translator_.SetTranslator(TL_Portugues_BR); }
  TTranslatorRAzaver translator_;
};

TEST_F(TranslatorTest, TellingEntriesInTheThreeLanguages) {
  struct Row {
    TRAzaverMsg entry;
    const char* portuguese;
    const char* english;
    const char* spanish;
  };
  // The texts are compared byte for byte, so the dots and the spaces around " Custom header: "
  // belong to the expectation.
  const Row rows[] = {
      {MSG_ExceptConsoleNaoPronto, "Console ainda não obteve os comandos de INJECT JS",
       "Console has not yet obtained the commands for INJECT JS",
       "La consola aún no ha obtenido los comandos para INJECT JS"},
      {MSG_ExceptConfigBattery, "O valor deve estar entre 5 e 90", "Value must be between 5 and 90",
       "El valor debe estar entre 5 y 90"},
      {MSG_FinishingCaption, "Aguarde.. Finalizando o serviço..", "Wait.. RAzaver is Terminating..",
       "Espere... Terminando RAzaver.."},
      {MSG_AskCloseApplication, "Deseja Finalizar a aplicação?", "Do you want to close the application?",
       "¿Quieres terminar la aplicación?"},
      {MSG_PointYourPhone, "Aponte seu celular agora!", "Point your phone now!",
       "¡Apunte su teléfono ahora!"},
      {MSG_ExceptNumberInvalid, "Número inválido", "Invalid Number", "Número inválido"},
      {MSG_ExceptPathInvalid, "O caminho %s é inválido", "The path %s is invalid", "La ruta %s no es válida"},
      {MSG_ExceptFileError, "Erro no arquivo repassado (%s)", "Error on selected file (%s)",
       "Error de archivo aprobado (%s)"},
      {MSG_ExceptUnknown, "Erro Desconhecido", "Unknown error", "Error desconocido"},
      {MSG_StatusServerDisconnected, "Não Conectado ao Servidor de serviço e RAzaver",
       "Not connected to service server and RAzaver", "No conectado al servicio y al servidor RAzaver"},
      {MSG_StatusServerTimeOut, "Erro ao conectar (TimeOut)", "Unabke to connect (TimeOut)",
       "Error al conectar (TimeOut)"},
      {MSG_NoContentToSend, "Não existe nenhum conteúdo a ser enviado na mensagem",
       "There is no content to send in this message", "No hay contenido para enviar en el mensaje"},
      {MSG_AttachmentFolderName, "RAzaverAnexos", "RAzaverAttachment", "RAzaverAnexos"},
      {MSG_NetCustomHeaders,
       "Personalização de Cabeçalhos:", " Custom header: ", " Cabeceras personalizadas: "},
  };
  // Each row passes through all four languages in turn. Farsi is expected to give the Portuguese
  // text, and selecting it straight after Spanish shows that Portuguese is written back and not
  // the Spanish text left standing.
  for (const Row& row : rows) {
    translator_.SetTranslator(TL_Portugues_BR);
    EXPECT_EQ(MsgText(row.entry), row.portuguese) << row.entry;
    translator_.SetTranslator(TL_English);
    EXPECT_EQ(MsgText(row.entry), row.english) << row.entry;
    translator_.SetTranslator(TL_Espanol);
    EXPECT_EQ(MsgText(row.entry), row.spanish) << row.entry;
    translator_.SetTranslator(TL_Farsi);
    EXPECT_EQ(MsgText(row.entry), row.portuguese) << row.entry;
  }
}

TEST_F(TranslatorTest, SpanishKeepsEntries57To60InPortuguese) {
  // For the first entry Spanish is reached from English, so an entry that Spanish merely skipped
  // would still hold English and differ. Each turn ends in Portuguese, so the later entries are
  // reached from there.
  translator_.SetTranslator(TL_English);
  translator_.SetTranslator(TL_Espanol);
  for (TRAzaverMsg entry : {MSG_AttachmentFolderName, MSG_ExceptCreateFolder, MSG_ExceptSaveAttachment,
                            MSG_ExceptGlobalCEFNotStarted}) {
    translator_.SetTranslator(TL_Espanol);
    const std::string spanish = MsgText(entry);
    translator_.SetTranslator(TL_Portugues_BR);
    EXPECT_EQ(spanish, MsgText(entry)) << entry;
  }
}

TEST_F(TranslatorTest, BackToPortugueseRestoresEveryEntryAndEnglishChangesEveryEntry) {
  std::vector<std::string> portuguese;
  // The entries are numbered from 0 without gaps up to kRAzaverMsgCount - 1, which lets the loops
  // cast an index to an entry.
  for (int i = 0; i < kRAzaverMsgCount; ++i) portuguese.push_back(MsgText(static_cast<TRAzaverMsg>(i)));
  translator_.SetTranslator(TL_English);
  int translated = 0;
  for (int i = 0; i < kRAzaverMsgCount; ++i) {
    EXPECT_FALSE(MsgText(static_cast<TRAzaverMsg>(i)).empty()) << i;
    translated += MsgText(static_cast<TRAzaverMsg>(i)) != portuguese[i] ? 1 : 0;
  }
  // A lower bound and not the full count, which leaves room for entries that read the same in both
  // languages.
  EXPECT_GE(translated, 75);
  translator_.SetTranslator(TL_Portugues_BR);
  for (int i = 0; i < kRAzaverMsgCount; ++i)
    EXPECT_EQ(MsgText(static_cast<TRAzaverMsg>(i)), portuguese[i]) << i;
}

// The program holds no download site: no text in any language sends the
// operator to an address on the network.
TEST_F(TranslatorTest, NoEntryInAnyLanguageNamesANetworkAddress) {
  for (TLanguageRAzaver language : {TL_Portugues_BR, TL_English, TL_Espanol, TL_Farsi}) {
    translator_.SetTranslator(language);
    for (int i = 0; i < kRAzaverMsgCount; ++i) {
      const std::string text = MsgText(static_cast<TRAzaverMsg>(i));
      // The search is a plain, case-sensitive one for substrings, so ".com" would also be found in
      // a sentence with no space after its full stop.
      for (const char* mark : {"http:", "https:", "www.", ".com", ".br/"})
        EXPECT_EQ(text.find(mark), std::string::npos)
            << "language " << static_cast<int>(language) << ", entry " << i << ": " << text;
    }
  }
}

TEST_F(TranslatorTest, StatusTextsAndResourceStrings) {
  EXPECT_EQ(StatusText(Server_Disconnecting), "Desconectado do Servidor de serviço e RAzaver ");
  EXPECT_EQ(StatusText(Inject_Initialized), "Conectado com sucesso ao Servidor de serviço");
  EXPECT_EQ(StatusText(Inject_Destroy), "RAzaver finalizado");
  // Replaces one entry without a translator object. Selecting Portuguese again, though it is
  // already the language, fills the table anew and turns "outro" back into "Erro Desconhecido".
  TTranslatorRAzaver::SetResourceString(MSG_ExceptUnknown, "outro");
  EXPECT_EQ(MsgText(MSG_ExceptUnknown), "outro");
  translator_.SetTranslator(TL_Portugues_BR);
  EXPECT_EQ(MsgText(MSG_ExceptUnknown), "Erro Desconhecido");
}

}  // namespace
}  // namespace tmx::test
