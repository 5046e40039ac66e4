#include "app/BotDialogo.h"

#include <algorithm>

#include "app/BotTexto.h"
#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverClasses.h"
#include "platform/classes/SysUtils.h"

namespace tmx {

namespace {

// The assistant's emoji (woman office worker, medium-light skin tone).
constexpr const char* kAtendente = "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBC\xE2\x80\x8D\xF0\x9F\x92\xBC";
constexpr const char* kRelogio = "\xF0\x9F\x95\x92";  // replaces "%s" in every text sent
constexpr const char* kNbsp = "\xC2\xA0";
// The texts carry the two characters backslash and n: the send path turns
// each into a line break of the WhatsApp message.
constexpr const char* kQuebra = "\\n";

}  // namespace

TBotDialogo::TBotDialogo(TComponent* owner, RAzaver& Inject1, IBotDados& dados, IBotLog& log)
    : TComponent(owner), FInject1(Inject1), FDados(dados), FLog(log) {
  FInject1.OnGetUnReadMessages = [this](const TChatList& chats) { Inject1GetUnReadMessages(chats); };
  FInject1.OnConnected = [this](TObject* sender) { Inject1Connected(sender); };
  FInject1.OnGetStatus = [this](TObject* sender) { Inject1GetStatus(sender); };
  FInject1.OnGetChatList = [this](const TChatList& chats) { Inject1GetChatList(chats); };
  FInject1.OnGetAllContactList = [this](const TRetornoAllContacts& all) { Inject1GetAllContactList(all); };
  FInject1.OnAnswerConfirmed = [this](const std::string& number) {
    if (Fgestor != nullptr) Fgestor->RespostaConfirmada(number);
  };
  FInject1.OnPageBack = [this] {
    if (Fgestor != nullptr) Fgestor->PaginaDeVolta();
  };
  FInject1.OnUnreadReported = [this](unsigned long long tag) {
    if (Fgestor != nullptr) Fgestor->RelatoEntregue(tag);
  };
  FDados.SetOnMenuLido(
      [this] { Protegido("TBotDialogo.MenuLido", [this] { AtenderQuemAguardaMenu(); }); });
}

TBotDialogo::~TBotDialogo() {
  FDados.SetOnMenuLido(nullptr);
  FInject1.OnGetUnReadMessages = nullptr;
  FInject1.OnConnected = nullptr;
  FInject1.OnGetStatus = nullptr;
  FInject1.OnGetChatList = nullptr;
  FInject1.OnGetAllContactList = nullptr;
  FInject1.OnAnswerConfirmed = nullptr;
  FInject1.OnPageBack = nullptr;
  FInject1.OnUnreadReported = nullptr;
  DestroyComponents();  // the managers, while this object is still whole
}

TBotManager* TBotDialogo::IniciarGestor() {
  // One manager for the program's life: a second start of the service must
  // not leave an older manager answering the same contacts with its timers.
  if (Fgestor != nullptr) return Fgestor;
  auto* manager = new TBotManager(this);
  manager->OnInteracao = [this](TBotConversa* conversa) { GestorInteracao(conversa); };
  manager->OnRespostasACaminho = [this](const std::string& id) { return FInject1.AnswersNotLeft(id); };
  manager->OnPedirRelato = [this] { return FInject1.AskUnreadReport(); };
  manager->OnPaginaAusente = [this] { return FInject1.PageAway(); };
  manager->OnRelatosDaPagina = [this] { return FInject1.PageReports(); };
  manager->FSimultaneos = kSimultaneos;
  manager->FSenhaADM = kSenhaADM;
  manager->FTempoInatividade = TempoInatividade();
  // A conversation whose interval ended closes no sooner than the page's
  // next monitor round and a second more (never longer than the interval
  // itself), and once the page's report asked at the interval's end has come.
  manager->FEsperaRelato =
      std::min((FInject1.Config().SecondsMonitor() + 1) * 1000, manager->FTempoInatividade);
  Fgestor = manager;
  // Read now, while the database answers: one that goes away later leaves
  // this menu in force.
  FDados.PrepararMenu();
  return manager;
}

bool TBotDialogo::EhSaudacao(const std::string& resposta) {
  const std::string chave = AnsiUpperCase(Acentos(resposta));
  return !chave.empty() && std::string_view(kPalavrasChave).find(chave) != std::string_view::npos;
}

void TBotDialogo::GestorInteracao(TBotConversa* Conversa) {
  FconversaAtual = Conversa;
  // Through the operator's log, so the entry reaches the standard error as
  // every other line of "Log atendimentos" does; the rule under it is only
  // the window's.
  LogAtendimentos(Conversa->FNome + "(" + Conversa->FTelefone + ") \r" +
                  std::string(SituacaoConversaName(Conversa->Situacao())));
  FLog.AdicionarLinha("---------------");
  switch (Conversa->Situacao()) {
    case saNova:
      if (Conversa->FSaudouNaEspera || EhSaudacao(Conversa->FResposta))
        EnviaMenu(Conversa->FID, Conversa->FTelefone);
      break;
    case saEmAtendimento: {
      const std::string digitos = SoNumero(Conversa->FResposta);
      if (!digitos.empty()) {
        Interacao(Conversa->FID, Conversa->FTelefone, digitos);
      } else if (EhSaudacao(Conversa->FResposta)) {
        EnviaMenu(Conversa->FID, Conversa->FTelefone);
      }
      break;
    }
    case saEmEspera:
      // Only listened to until a place frees; a greeting is remembered, for
      // what he writes next takes its place in FResposta.
      if (EhSaudacao(Conversa->FResposta)) Conversa->FSaudouNaEspera = true;
      FconversaAtual = nullptr;
      break;
    default:
      // A closing conversation is freed once its expiry handling is over.
      FconversaAtual = nullptr;
      break;
  }
}

void TBotDialogo::EnviaMenu(const std::string& Id, const std::string& Telefone) {
  const TBotMenu menu = FDados.LerMenu();
  if (!menu.lido) {
    AguardarMenu();
    return;
  }
  FconversaAtual->SetSituacao(saEmAtendimento);
  const std::string texto = TextoDoMenu(menu);
  FDados.RegistrarAtendimento(Id, retornaFoneTratado(Telefone));
  Responder(texto);
}

std::string TBotDialogo::GeraMenu() {
  return TextoDoMenu(FDados.LerMenu());
}

std::string TBotDialogo::TextoDoMenu(const TBotMenu& menu) {
  std::string texto = std::string(kAtendente) + " Olá! Bem vindo ao atendimento da " + menu.nome + kQuebra +
                      " meu nome é Vessa e vou te atender." + kQuebra + kQuebra;
  int linha = 1;
  for (const TBotOpcao& opcao : menu.opcoes) texto += numeroparaemoji(linha++) + " " + opcao.filtro + kQuebra;
  return texto;
}

void TBotDialogo::Interacao(const std::string& Id, const std::string& Telefone, const std::string& Opcao) {
  const TBotMenu menu = FDados.LerMenu();
  if (!menu.lido) {
    AguardarMenu();
    return;
  }
  FconversaAtual->SetSituacao(saEmAtendimento);
  const std::optional<std::int32_t> numero = NumeroDaOpcao(Opcao);
  std::string texto;
  for (const TBotOpcao& opcao : menu.opcoes) {
    if (!numero || opcao.numero != numero) continue;
    texto = std::string(kAtendente) + ": " + opcao.resposta + kQuebra + kQuebra + kAtendente +
            ": Não encontrou o que procurava? Digite OI pra voltar" + kNbsp + "ao" + kNbsp + "menu" + kNbsp +
            "inicial " + kQuebra + kQuebra;
    break;
  }
  FDados.RegistrarAtendimento(Id, retornaFoneTratado(Telefone));
  Responder(texto);
}

// Every message that leaves the contact waiting says so after its entry in
// the log: the entry alone (name, phone, "saNova") reads like a contact
// served.
void TBotDialogo::AguardarMenu() {
  const TBotConversa& conversa = *FconversaAtual;
  LogAtendimentos("Contato " + conversa.FNome + "(" + conversa.FTelefone +
                  ") aguardando: o menu ainda não foi lido do banco de dados; será atendido assim que for lido");
  if (std::find(FAguardandoMenu.begin(), FAguardandoMenu.end(), conversa.FID) == FAguardandoMenu.end())
    FAguardandoMenu.push_back(conversa.FID);
}

void TBotDialogo::AtenderQuemAguardaMenu() {
  std::vector<std::string> aguardando;
  aguardando.swap(FAguardandoMenu);
  for (const std::string& id : aguardando) {
    TBotConversa* conversa = Fgestor != nullptr ? Fgestor->BuscarConversa(id) : nullptr;
    if (conversa == nullptr) continue;  // closed meanwhile
    try {
      GestorInteracao(conversa);
    } catch (const std::exception& e) {
      LogAtendimentos("Contato " + id + " não atendido: " + e.what());
    }
  }
}

void TBotDialogo::Responder(const std::string& texto) {
  EnviarMensagem(1, FormataTexto(texto, kRelogio), FDados.Arquivo());
}

void TBotDialogo::EnviarMensagem(int Etapa, const std::string& Texto, const std::string& Arquivo) {
  TBotConversa& conversa = *FconversaAtual;
  conversa.FEtapa = Etapa;
  conversa.FPergunta = Texto;
  conversa.FResposta.clear();
  if (!Arquivo.empty()) {
    FInject1.Send(conversa.FID, conversa.FPergunta, "");
    FInject1.SendFile(conversa.FID, Arquivo, conversa.FPergunta);
  } else if (!Texto.empty()) {
    FInject1.Send(conversa.FID, conversa.FPergunta, "");
  }
}

void TBotDialogo::Inject1GetUnReadMessages(const TChatList& Chats) {
  if (Fgestor != nullptr) Fgestor->AdministrarChatList(FInject1, Chats);  // the service has started
}

void TBotDialogo::Inject1Connected(TObject*) {
  FLog.MostrarStatus("ONLINE");
}

void TBotDialogo::Inject1GetStatus(TObject*) {
  const TStatusType status = FInject1.Status();
  const bool aguardandoQrCode = status == Server_ConnectingReaderCode;
  if (aguardandoQrCode && !FAguardandoQrCode) LogAtendimentos(kTextoAguardandoQrCode);
  FAguardandoQrCode = aguardandoQrCode;
  FLog.MostrarStatus(status == Server_Connected || status == Inject_Initialized ? "ONLINE"
                     : aguardandoQrCode                                         ? kStatusAguardandoQrCode
                                                                                : "OFFLINE");
}

void TBotDialogo::Inject1GetChatList(const TChatList& Chats) {
  FLog.SubstituirTexto(Chats.FJsonString);
}

void TBotDialogo::Inject1GetAllContactList(const TRetornoAllContacts& AllContacts) {
  FLog.AdicionarLinha(AllContacts.FJsonString);
}

}  // namespace tmx
