/*
 * Keeps the live table of message texts for the whole process and answers lookups from it. Three
 * constant tables hold the Portuguese, English and Spanish wording; choosing a language copies
 * their texts over the live strings, Portuguese first, so an entry without a translation still has
 * a text. StatusText maps a status to an entry and then goes through MsgText like any direct
 * lookup. One mutex beside the strings guards them: whole-table writes, single replacements and
 * reads all take it, and reads return copies, so no reference to a live string gets out.
 */
#include "automation/RAzaverTranslator.h"

#include <array>
#include <mutex>

namespace tmx {
namespace {

using TextTable = std::array<const char*, kRAzaverMsgCount>;

// The position of a text is its identity: the text at index n belongs to the enumerator with value
// n, so a new text goes in at the same place here, in the other two tables and in TRAzaverMsg.
// Literals with no comma between them form one text, as in entry 6. The %s marks stay in the
// stored text; entry 6 has two, the required version first and the identified one second, and a
// translation has to keep that order.
constexpr TextTable kPortuguese = {
    "Não é possível realizar essa operação após a inicialização do componente",
    "Erro ao conectar com componente",
    "Erro ao criar browser no CEF",
    "Você não está conectado ao Servidor de serviço",
    "Console ainda não obteve os comandos de INJECT JS",
    "As bibliotecas do navegador instaladas não são compatíveis com o RAzaver e devem ser atualizadas pelo "
    "gerenciador de pacotes do sistema\r\nVersão requerida: %s\r\nVersão identificada: %s",
    "O valor deve estar entre 5 e 90",
    "Não é possível realizar essa operação após a inicialização do componente",
    "Sua versão do componente RAzaver não é compatível com o novo JavaScript; por favor, atualize suas "
    "bibliotecas instalando uma versão mais nova do Tramontix",
    "Erro de servidor WEB. Não foi possível receber a atualização do JS.ABR",
    "Enviando o mesmo comando em um intervalo pequeno",
    "Retorno JS.ABR não conhecido",
    "OnGetQrCode não foi definido",
    "Aguarde.. Finalizando o serviço..",
    "Finalizando todas as threads com segurança",
    "Deseja Finalizar a aplicação?",
    "Carregando QR Code...",
    "Aponte seu celular agora!",
    "Cancelar entrada ao Servidor de serviço?",
    "Número inválido",
    "Não é possível modificar em Modo Designer",
    "Método não pode ser modificado após RAzaver Inicializado",
    "Não existem contatos a serem exportados",
    "Não foi possivel salvar os contatos em %s",
    "Erro ao localizar FORM",
    "O caminho %s é inválido",
    "Classe GLOBALCEF não definida no programa principal",
    "Aguarde... Finalizando aplicação",
    "Erro no arquivo repassado (%s)",
    "Erro Desconhecido",
    "Componente RAzaver Brasil",
    "Aguarde.. Inicializando comunicação",
    "Classe Desconhecida",
    "Seu computador não possui as DLLs \"libeay32.dll\" e \"ssleay32.dll\". Para continuar coloque as DLL na "
    "pasta system ou dentro do diretório da aplicação.",
    "Exportado do Componente RAzaver em",
    "Contato Silenciado",
    "Capturado em:",
    "A sessão anterior ainda está sendo finalizada, tente novamente mais tarde",
    "Conectado com sucesso ao Servidor de serviço",
    "Inicializando Servidor de serviço",
    "Não Conectado ao Servidor de serviço e RAzaver",
    "Desconectado do Servidor de serviço e RAzaver ",
    "Servidor de serviço Conectado",
    "Sessão finalizada via Celular",
    "Aguarde, Conectando ao Servidor de serviço",
    "Erro ao conectar, Telefone desligado",
    "Aguardando leitura QR Code",
    "Erro ao conectar (TimeOut)",
    "Destruindo e fechando Razaver",
    "RAzaver finalizado",
    "Não existe nenhum conteúdo a ser enviado na mensagem",
    "Tipo de objeto não é compatível",
    "Tipo de DataSet não possui Conexão com Banco de dados",
    "Conexão Nao vinculada",
    "Atribuição Inválida(já esta em uso por outro objeto)",
    "Aviso ao Desenvolvedor VIA IDE",
    "RAzaverAnexos",
    "Erro ao criar diretório em ",
    "Erro ao salvar arquivo em anexo à mensagem",
    "Componente GlobalCEFApp não foi inicializado em seu programa principal (Verifique o programa principal "
    "da "
    "aplicação DEMO para melhor entendimento)",
    "Memória usada pela Aplicação: ",
    "Memória total: ",
    "Memória física disponível: ",
    "Mémoria Carregada: ",
    "Configuração de LAN",
    "Tipo:",
    "Protocolo:",
    "Servidor:",
    "Porta:",
    "Usuário:",
    "Senha:",
    "Script de Configuração Automática:",
    "Não usar proxy nos endereços: (use ponto-e-vírgula para separar entradas)",
    "Número máximo de conexões por proxy:",
    "Personalização de Cabeçalhos:",
    "Nome \"Variável\":",
    "Valor \"Variável\":",
    "Salvar",
    "Cancelar",
    "Deseja realmente aplicar essas configurações?",
};

// Has a text for all 80 entries, so writing this table alone replaces the whole live table,
// whatever language was there before.
constexpr TextTable kEnglish = {
    "It is not possible to perform this operation after the component has been initialized",
    "Error connecting to the component",
    "Error creating the browser in CEF",
    "You are not connected to the service server",
    "Console has not yet obtained the commands for INJECT JS",
    "The installed browser libraries are not compatible with RAzaver and must be updated through "
    "the system's package manager\r\nRequired version: %s\r\nIdentified version: %s",
    "Value must be between 5 and 90",
    "It is not possible to perform this operation after the component has been initialized",
    "Your version of the RAzaver component is not compatible with the new JavaScript, please update your "
    "libraries by installing a newer version of Tramontix",
    "WEB server error. Unable to receive the JS.ABR update",
    "Sending the same command within a short interval",
    "Unknown JS.ABR return",
    "OnGetQrCode has not been defined",
    "Wait.. RAzaver is Terminating..",
    "Finishing all threads safely",
    "Do you want to close the application?",
    "Loading QR Code...",
    "Point your phone now!",
    "Cancel the login to the service server?",
    "Invalid Number",
    "It cannot be modified in Designer Mode",
    "Method cannot be modified after RAzaver is initialized",
    "There are no contacts to export",
    "Unable to save the contacts in %s",
    "Error locating FORM",
    "The path %s is invalid",
    "GLOBALCEF class not defined in the main program",
    "Wait... Closing the application",
    "Error on selected file (%s)",
    "Unknown error",
    "RAzaver Brasil Component",
    "Wait.. Initializing communication",
    "Unknown Class",
    "Your computer does not have the DLLs \"libeay32.dll\" and \"ssleay32.dll\". To continue, place the DLLs "
    "in "
    "the system folder or in the application's folder.",
    "Exported from the RAzaver Component on",
    "Contact Muted",
    "Captured on:",
    "The previous session is still being closed, try again later",
    "Successfully connected to the service server",
    "Initializing the service server",
    "Not connected to service server and RAzaver",
    "Disconnected from the service server and RAzaver ",
    "Service server Connected",
    "Session ended via phone",
    "Wait, connecting to the service server",
    "Error connecting, phone switched off",
    "Waiting for the QR Code to be read",
    "Unabke to connect (TimeOut)",
    "Destroying and closing Razaver",
    "RAzaver finished",
    "There is no content to send in this message",
    "Object type is not compatible",
    "DataSet type has no database Connection",
    "Connection not bound",
    "Invalid assignment (already in use by another object)",
    "Developer warning VIA IDE",
    "RAzaverAttachment",
    "Error creating folder in ",
    "Error saving the message's attachment",
    "The GlobalCEFApp component has not been initialized in your main program (See the main program of the "
    "DEMO application for a better understanding)",
    "Memory used by the application: ",
    "Total memory: ",
    "Available physical memory: ",
    "Memory load: ",
    "LAN Settings",
    "Type:",
    "Protocol:",
    "Server:",
    "Port:",
    "User:",
    "Password:",
    "Automatic Configuration Script:",
    "Do not use a proxy for the addresses: (use semicolons to separate entries)",
    "Maximum number of connections per proxy:",
    " Custom header: ",
    "Name \"Variable\":",
    "Value \"Variable\":",
    "Save",
    "Cancel",
    "Do you really want to apply these settings?",
};

// Entries 57 to 60 have no Spanish text: they keep the Portuguese one.
constexpr TextTable kSpanish = {
    "No es posible realizar esta operación después de la inicialización del componente",
    "Error al conectar con el componente",
    "Error al crear el navegador en CEF",
    "No está conectado al servidor de servicio",
    "La consola aún no ha obtenido los comandos para INJECT JS",
    "Las bibliotecas del navegador instaladas no son compatibles con RAzaver y deben actualizarse con "
    "el gestor de paquetes del sistema\r\nVersión requerida: %s\r\nVersión identificada: %s",
    "El valor debe estar entre 5 y 90",
    "No es posible realizar esta operación después de la inicialización del componente",
    "Su versión del componente RAzaver no es compatible con el nuevo JavaScript, por favor, actualice sus "
    "bibliotecas a una versión más nueva de Tramontix",
    "Error del servidor WEB. No fue posible recibir la actualización de JS.ABR",
    "Enviando el mismo comando en un intervalo pequeño",
    "Retorno de JS.ABR desconocido",
    "OnGetQrCode no fue definido",
    "Espere... Terminando RAzaver..",
    "Terminando todos los hilos con seguridad",
    "¿Quieres terminar la aplicación?",
    "Cargando código QR...",
    "¡Apunte su teléfono ahora!",
    "¿Cancelar la entrada al servidor de servicio?",
    "Número inválido",
    "No es posible modificar en Modo Diseñador",
    "El método no puede modificarse después de inicializar RAzaver",
    "No hay contactos para exportar",
    "No fue posible guardar los contactos en %s",
    "Error al localizar FORM",
    "La ruta %s no es válida",
    "Clase GLOBALCEF no definida en el programa principal",
    "Espere... Terminando la aplicación",
    "Error de archivo aprobado (%s)",
    "Error desconocido",
    "Componente RAzaver Brasil",
    "Espere.. Inicializando la comunicación",
    "Clase desconocida",
    "Su computadora no tiene las DLL \"libeay32.dll\" y \"ssleay32.dll\". Para continuar coloque las DLL en "
    "la "
    "carpeta system o en la carpeta de la aplicación.",
    "Exportado del Componente RAzaver en",
    "Contacto silenciado",
    "Capturado en:",
    "La sesión anterior aún se está cerrando, inténtelo de nuevo más tarde",
    "Conectado con éxito al servidor de servicio",
    "Inicializando el servidor de servicio",
    "No conectado al servicio y al servidor RAzaver",
    "Desconectado del servidor de servicio y RAzaver ",
    "Servidor de servicio conectado",
    "Sesión terminada desde el teléfono",
    "Espere, conectando al servidor de servicio",
    "Error al conectar, teléfono apagado",
    "Esperando la lectura del código QR",
    "Error al conectar (TimeOut)",
    "Destruyendo y cerrando Razaver",
    "RAzaver terminado",
    "No hay contenido para enviar en el mensaje",
    "El tipo de objeto no es compatible",
    "El tipo de DataSet no tiene conexión con la base de datos",
    "Conexión no vinculada",
    "Asignación inválida (ya está en uso por otro objeto)",
    "Aviso al desarrollador VIA IDE",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Memoria usada por la aplicación: ",
    "Memoria total: ",
    "Memoria física disponible: ",
    "Memoria cargada: ",
    "Configuración de LAN",
    "Tipo:",
    "Protocolo:",
    "Servidor:",
    "Puerto:",
    "Usuario:",
    "Contraseña:",
    "Script de configuración automática:",
    "No usar proxy en las direcciones: (use punto y coma para separar las entradas)",
    "Número máximo de conexiones por proxy:",
    " Cabeceras personalizadas: ",
    "Nombre \"Variable\":",
    "Valor \"Variable\":",
    "Guardar",
    "Cancelar",
    "¿Realmente desea aplicar esta configuración?",
};

// Counts the entries that have a text, at compile time. An initialiser list shorter than the array
// is legal and leaves nullptr in the remaining places, so a forgotten text shows only as a lower
// count: 79 texts in kPortuguese give 79 instead of 80.
constexpr int CountTexts(const TextTable& table) {
  int n = 0;
  for (const char* text : table) n += text != nullptr ? 1 : 0;
  return n;
}
// A missing comma joins two neighbouring texts into one and leaves 79, which stops the build here;
// one text too many is already refused by the array's own size. Two swapped texts still give 80,
// so the order has to be checked by eye.
static_assert(CountTexts(kPortuguese) == kRAzaverMsgCount);
static_assert(CountTexts(kEnglish) == kRAzaverMsgCount);
// The 4 stands for the nulls at entries 57 to 60 and goes down when one of them gets a
// translation. The count alone would miss a dropped nullptr: with three written there are still 76
// texts, but the later ones move up one place and the array ends in a null, which the second
// condition catches.
static_assert(CountTexts(kSpanish) == kRAzaverMsgCount - 4 && kSpanish[kRAzaverMsgCount - 1] != nullptr);

// The live strings together with the lock that guards them. The mutex makes the type impossible to
// copy, so it is passed on by reference.
struct MessageTable {
  // Not recursive: code that holds it must not call Write or MsgText, which lock it themselves.
  std::mutex lock;
  std::array<std::string, kRAzaverMsgCount> texts;

  // Fills the table during construction, so a lookup made before any language was chosen returns
  // the Portuguese text and not an empty string.
  MessageTable() { Write(kPortuguese); }
  // Lays a table over the live one instead of replacing it: null entries leave the present string
  // alone. After kPortuguese, writing kSpanish changes 76 entries, and entry 57 stays
  // "RAzaverAnexos".
  void Write(const TextTable& source) {
    // Held for the whole loop, so a reader on another thread sees the table before or after this
    // write, not a string in the middle of its assignment.
    std::lock_guard<std::mutex> guard(lock);
    // The null test protects more than the fallback text: assigning a null char pointer to a
    // std::string is undefined behaviour.
    for (int i = 0; i < kRAzaverMsgCount; ++i)
      if (source[i] != nullptr) texts[i] = source[i];
  }
};

// The one access to the live table for this file's functions.
MessageTable& Table() {
  // Built on the first call, which C++ makes safe when several threads arrive together. This also
  // lets a static object in another source file ask for a text during its own initialisation,
  // whatever the order in which the files are initialised.
  static MessageTable table;
  return table;
}

}  // namespace

// Returns a copy, which stays valid and unchanged when another thread switches the language
// afterwards. Any %s is still in it for the caller to fill.
std::string MsgText(TRAzaverMsg entry) {
  // The enum is based on int, so a cast can bring in any number. Valid values are 0 to 79; -1 or
  // 80 gives an empty string instead of reading outside the array.
  if (entry < 0 || entry >= kRAzaverMsgCount) return {};
  MessageTable& table = Table();
  // Released only after the returned string has been built, so the copy itself is covered by the
  // lock.
  std::lock_guard<std::mutex> guard(table.lock);
  return table.texts[entry];
}

// Takes no lock of its own, as MsgText does that. Server_TimeOut, for example, leads to entry 48,
// which reads "Erro ao conectar (TimeOut)" until another language is written.
std::string StatusText(TStatusType status) {
  switch (status) {
    case Inject_Initialized:
      return MsgText(MSG_StatusInjectInitialized);
    case Inject_Initializing:
      return MsgText(MSG_StatusInjectInitializing);
    case Inject_Destroying:
      return MsgText(MSG_StatusInjectDestroying);
    case Inject_Destroy:
      return MsgText(MSG_StatusInjectDestroy);
    case Server_Disconnected:
      return MsgText(MSG_StatusServerDisconnected);
    case Server_Disconnecting:
      return MsgText(MSG_StatusServerDisconnecting);
    case Server_Connected:
      return MsgText(MSG_StatusServerConnected);
    case Server_ConnectedDown:
      return MsgText(MSG_StatusServerConnectedDown);
    case Server_Connecting:
      return MsgText(MSG_StatusServerConnecting);
    case Server_ConnectingNoPhone:
      return MsgText(MSG_StatusConnectingNoPhone);
    case Server_ConnectingReaderCode:
      return MsgText(MSG_StatusConnectingReaderCode);
    case Server_TimeOut:
      return MsgText(MSG_StatusServerTimeOut);
  }
  // Reached by a value without a case above, which therefore gives an empty text. With no default
  // label, compilers that check switches over enums can point out a status that was not handled.
  return {};
}

// Rebuilds the live table in one or two passes, each taking the lock by itself. The result depends
// only on the language asked for, not on the one in force before.
void TTranslatorRAzaver::SetTranslator(TLanguageRAzaver language) {
  // Has to come first: it clears out the previous language. Without it, going from English to
  // Spanish would leave entries 57 to 60 in English.
  LanguageDefault();
  switch (language) {
    case TL_English:
      LanguageEnglish();
      break;
    case TL_Espanol:
      LanguageEspanol();
      break;
    case TL_Farsi:
      LanguageFarsi();
      break;
    // Nothing to add, as the first pass has already written these texts.
    case TL_Portugues_BR:
      break;
  }
}

// Overwrites all 80 entries, including those set through SetResourceString.
void TTranslatorRAzaver::LanguageDefault() {
  Table().Write(kPortuguese);
}
void TTranslatorRAzaver::LanguageEnglish() {
  Table().Write(kEnglish);
}
// Called on its own, it keeps whatever entries 57 to 60 hold at that moment: after
// LanguageEnglish, entry 57 remains "RAzaverAttachment". SetTranslator avoids this by writing the
// Portuguese texts first.
void TTranslatorRAzaver::LanguageEspanol() {
  Table().Write(kSpanish);
}
void TTranslatorRAzaver::LanguageFarsi() {}

// Changes one live string under the same lock as the readers; the constant tables stay as they
// are.
void TTranslatorRAzaver::SetResourceString(TRAzaverMsg entry, const std::string& text) {
  // An entry outside 0 to 79 is ignored without any sign to the caller.
  if (entry < 0 || entry >= kRAzaverMsgCount) return;
  MessageTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // An empty text is stored like any other: it does not bring back the default.
  table.texts[entry] = text;
}

}  // namespace tmx
