// The dialogue rules of the main window: what the bot says to a contact.
//
// The conversation manager hands every conversation that needs attention to
// GestorInteracao, which logs it, answers a greeting keyword with the numbered
// menu and an option number with the stored answer (with the configured
// attachment), records every menu and answer in `registros` and sends through
// the automation component. The main window owns this object and shows its
// log lines; it also binds the component's events here.
#pragma once

#include <string>
#include <vector>

#include "app/BotDados.h"
#include "app/BotManager.h"
#include "platform/classes/Component.h"

namespace tmx {

class RAzaver;
class TChatList;
class TRetornoAllContacts;

// Where the dialogue writes: the log of attended contacts ("Log
// atendimentos") and the session's status text.
class IBotLog {
 public:
  virtual ~IBotLog() = default;
  virtual void AdicionarLinha(const std::string& linha) = 0;
  // Replaces the whole log text.
  virtual void SubstituirTexto(const std::string& texto) = 0;
  virtual void MostrarStatus(const std::string& status) = 0;
};

// The session's status while the web client's QR code waits to be read,
// and the log line said when it starts waiting.
inline constexpr const char* kStatusAguardandoQrCode = "AGUARDANDO LEITURA DO QR CODE";
inline constexpr const char* kTextoAguardandoQrCode =
    "Aguardando a leitura do QR Code: abra o WhatsApp no celular e leia o código na janela do WhatsApp";

class TBotDialogo : public TComponent {
 public:
  // The greeting keywords, one text; a reply passes when it occurs in it.
  static constexpr const char* kPalavrasChave = "OK.OI.OLA.OOI.OII.VOLTAR.BOA TARDE.BOM DIA. BOA NOITE.";
  // What the service start gives every new manager.
  static constexpr int kSimultaneos = 20;
  static constexpr const char* kSenhaADM = "59130472";
  static constexpr int kTempoInatividade = 300000;

  // Binds the component's unread-messages, connected, status, chat-list
  // and contact-list events to this object.
  TBotDialogo(TComponent* owner, RAzaver& Inject1, IBotDados& dados, IBotLog& log);
  ~TBotDialogo() override;

  // The start of the service: the conversation manager, owned by this
  // object, is created on the first start and reused on every later one.
  TBotManager* IniciarGestor();
  TBotManager* gestor() const { return Fgestor; }
  TBotConversa* conversaAtual() const { return FconversaAtual; }

  // The manager's OnInteracao handler.
  void GestorInteracao(TBotConversa* Conversa);
  // Both send only from a menu read from the database; until one has been
  // read the contact waits (AguardarMenu) and is answered once it is.
  void EnviaMenu(const std::string& Id, const std::string& Telefone);
  void Interacao(const std::string& Id, const std::string& Telefone, const std::string& Opcao);
  std::string GeraMenu();
  void EnviarMensagem(int Etapa, const std::string& Texto, const std::string& Arquivo);

  // Handlers of the component's events.
  void Inject1GetUnReadMessages(const TChatList& Chats);
  void Inject1Connected(TObject* Sender);
  // The status follows the session: ONLINE once the web client has the
  // account logged in, "AGUARDANDO QR CODE" while its QR code waits to be
  // read (said once in the log each time it starts waiting), OFFLINE
  // otherwise (also when it drops).
  void Inject1GetStatus(TObject* Sender);
  void Inject1GetChatList(const TChatList& Chats);
  void Inject1GetAllContactList(const TRetornoAllContacts& AllContacts);

 private:
  static bool EhSaudacao(const std::string& resposta);
  static std::string TextoDoMenu(const TBotMenu& menu);
  // The current conversation waits for the first menu; said once in the log.
  void AguardarMenu();
  // The first menu has been read: the conversations that waited for it are
  // handled again, each with its contact's last message.
  void AtenderQuemAguardaMenu();
  // The clock replaces "%s" in the text, which then goes to the current
  // conversation with the attachment.
  void Responder(const std::string& texto);

  RAzaver& FInject1;
  IBotDados& FDados;
  IBotLog& FLog;
  TBotManager* Fgestor = nullptr;
  TBotConversa* FconversaAtual = nullptr;
  bool FAguardandoQrCode = false;
  std::vector<std::string> FAguardandoMenu;  // ids of the contacts waiting for the first menu
};

// The silence after which the service's conversations close, in ms: in the
// program, TBotDialogo::kTempoInatividade (app/BotDialogoInatividade.cpp).
// That definition is alone in its file so that the tests' copies of the
// program can link one of their own, which lets a test shorten the wait.
int TempoInatividade();

}  // namespace tmx
