#include "app/BotManager.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverClasses.h"

namespace tmx {

std::string_view SituacaoConversaName(TSituacaoConversa value) {
  static constexpr std::array<std::string_view, 6> kNames = {"saIndefinido", "saNova",    "saEmAtendimento",
                                                             "saEmEspera",   "saInativa", "saFinalizada"};
  return value < kNames.size() ? kNames[value] : std::string_view();
}

#if defined(TMX_SOAK_LEAK_SEAM)
// Only the soak's copy of the program (tests/soak, never the shipped one) is
// built with this seam: it is told of every conversation opened.
namespace soak {
void ConversaAberta();
}  // namespace soak
#endif

// ---- TBotConversa ----

TBotConversa::TBotConversa(TComponent* owner) : TComponent(owner), FTimerSleep(std::make_unique<QTimer>()) {
  FTimerSleep->setInterval(FTempoInatividade);
  QObject::connect(FTimerSleep.get(), &QTimer::timeout,
                   [this] { Protegido("TBotConversa.TimerSleep", [this] { IntervaloEsgotado(); }); });
}

TBotConversa::~TBotConversa() {
  FTimerSleep.reset();
}

void TBotConversa::SetSituacao(TSituacaoConversa Value) {
  if (Value == FSituacao) return;
  FSituacao = Value;
  if (Value == saEmAtendimento) {
    // Enabling a running timer leaves it running, as a timer component does.
    if (!FTimerSleep->isActive() && FTempoInatividade > 0) Esperar(FTempoInatividade);
  } else {
    FTimerSleep->stop();
    RecomecarEspera();
  }
  if (OnSituacaoAlterada) OnSituacaoAlterada(this);  // last step: the handler may retire us
}

void TBotConversa::SetTempoInatividade(int Value) {
  FTempoInatividade = Value;
  FTimerSleep->setInterval(Value);
}

void TBotConversa::ReiniciarTimer() {
  if (FSituacao != saNova && FSituacao != saEmAtendimento) return;
  RecomecarEspera();
  FTimerSleep->stop();
  // An interval of 0 leaves the timer off, as a timer component does.
  if (FTempoInatividade > 0) Esperar(FTempoInatividade);
}

void TBotConversa::Esperar(int ms) {
  FRelatosNoInicio = RelatosDaPagina();
  FTimerSleep->start(ms);
}

unsigned long long TBotConversa::RelatosDaPagina() const {
  return FRelatosDaPagina ? FRelatosDaPagina() : 0;
}

void TBotConversa::TimerSleepExecute(TObject*) {
  // The manager retires the conversation from inside SetSituacao and frees it
  // only once this flag is down again, also when the handling raised.
  struct TExpirando {
    bool& flag;
    explicit TExpirando(bool& f) : flag(f) { flag = true; }
    ~TExpirando() { flag = false; }
  } expirando(FExpirando);
  SetSituacao(saInativa);
}

void TBotConversa::IntervaloEsgotado() {
  if (!FInatividadeVencida && FEsperaPelaPagina && FEsperaPelaPagina() && EsperarPelaPagina()) return;
  if (!FInatividadeVencida) {
    FInatividadeVencida = true;
    PedirRelato();
    if (FEsperaRelato > 0) {
      Esperar(FEsperaRelato);
      return;
    }
  }
  FEsperaCumprida = true;
  if (FPedirRelato && !FRelatoVisto && EsperarPeloRelato()) {
    // Each wait asks again (the component asks anew an ask it takes as
    // lost).
    PedirRelato();
    return;
  }
  TimerSleepExecute(this);
}

bool TBotConversa::EsperarPeloRelato() {
  // The report asked is waited for the same number of intervals as a
  // silent page, whatever else the page answers meanwhile (a page that
  // answers whether it is there but never sends the report must not hold
  // the place); only while no page is there the wait does not count.
  if (FPaginaCalada) return false;  // silent to the bound already (logged)
  const bool ausente = FPaginaAusente && FPaginaAusente();
  if (ausente || FEsperasPeloRelato < kEsperasPelaResposta) {
    if (!ausente) ++FEsperasPeloRelato;
    Esperar(FTempoInatividade);
    return true;
  }
  EncerradaSemAPagina();
  return false;
}

bool TBotConversa::EsperarPelaPagina() {
  if (FPaginaCalada) return false;
  // Only a wait in which a page was there and sent nothing at all counts:
  // a page that is away or slow (a loaded machine) keeps the conversation.
  const bool calada = !(FPaginaAusente && FPaginaAusente()) && RelatosDaPagina() == FRelatosNoInicio;
  if (!calada || FEsperasPelaResposta < kEsperasPelaResposta) {
    if (calada) ++FEsperasPelaResposta;
    Esperar(FTempoInatividade);
    return true;
  }
  FPaginaCalada = true;
  EncerradaSemAPagina();
  return false;
}

void TBotConversa::EncerradaSemAPagina() const {
  LogAtendimentos("Contato " + FNome + "(" + FTelefone +
                  "): conversa encerrada sem que a página do WhatsApp confirmasse a última resposta "
                  "ou relatasse as mensagens do contato");
}

void TBotConversa::PedirRelato() {
  if (!FPedirRelato) return;
  const unsigned long long tag = FPedirRelato();
  if (FRelatoPedido == 0) FRelatoPedido = tag;
}

void TBotConversa::RelatoEntregue(unsigned long long tag) {
  if (!FInatividadeVencida || FRelatoPedido == 0 || tag < FRelatoPedido) return;
  FRelatoVisto = true;
  if (FEsperaCumprida) TimerSleepExecute(this);
}

void TBotConversa::RecomecarEspera() {
  FInatividadeVencida = false;
  FEsperasPelaResposta = 0;
  FEsperasPeloRelato = 0;
  FPaginaCalada = false;
  FRelatoPedido = 0;
  FRelatoVisto = false;
  FEsperaCumprida = false;
}

bool TBotConversa::TimerAtivo() const {
  return FTimerSleep->isActive();
}

// ---- TBotManager ----

TBotManager::TBotManager(TComponent* owner) : TComponent(owner), FGuiContext(std::make_unique<QObject>()) {}

TBotManager::~TBotManager() {
  FGuiContext.reset();  // no deferred free runs after this point
  FConversas.clear();
  FRetired.clear();
}

void TBotManager::AdministrarChatList(RAzaver& ARAzaver, const TChatList& AChats) {
  for (const auto& chat : AChats.FResult) {
    if (!chat || chat->FIsGroup) continue;
    // A chat that cannot be handled is logged and skipped; the others go on.
    try {
      const TMessagesClass* message = chat->FirstMessage();
      // A report made before the chat was read (the monitor's rounds
      // overlap) repeats a message already taken: it leaves the chat alone,
      // for marking it read again would swallow what the contact wrote since.
      // A chat that stayed unread with a message taken (the page went away
      // before it marked the chat read) brings what came after it, or is
      // marked read again.
      if (message != nullptr && JaRecebida(*message)) {
        message = PrimeiraNova(*chat);
        if (message == nullptr) {
          if (ARAzaver.SeenLost(chat->FId)) ARAzaver.ReadMessages(chat->FId);
          continue;
        }
      }
      ARAzaver.ReadMessages(chat->FId);
      if (message == nullptr || !message->FSender) continue;
      if (message->FSender->FIsMyContact) continue;
      ProcessarResposta(*message);
      OuvirQuemEspera(*chat, message->FSender->FId);
      TomarRelato(*chat, *message);
    } catch (const std::exception& e) {
      LogAtendimentos("Contato " + chat->FId + " não atendido: " + e.what());
    }
  }
}

void TBotManager::ProcessarResposta(const TMessagesClass& AMessagem) {
  if (!AMessagem.FSender) return;
  if (JaRecebida(AMessagem)) return;
  TBotConversa* conversa = BuscarConversa(AMessagem.FSender->FId);
  if (conversa == nullptr) conversa = NovaConversa(AMessagem);
  if (AMessagem.FT != conversa->FIDMensagem) conversa->FIdsTomados.clear();
  conversa->FIDMensagem = AMessagem.FT;
  conversa->FIdsTomados.insert(AMessagem.FId);
  conversa->FResposta = AMessagem.FBody;
  if (AMessagem.FLat != 0 && AMessagem.FLng != 0) {
    conversa->FLat = AMessagem.FLat;
    conversa->FLng = AMessagem.FLng;
  }
  conversa->ReiniciarTimer();
  ProcessarInteracao(conversa);
}

void TBotManager::RespostaConfirmada(const std::string& AId) {
  if (TBotConversa* conversa = BuscarConversa(AId)) conversa->ReiniciarTimer();
}

void TBotManager::PaginaDeVolta() {
  for (const auto& conversa : FConversas) conversa->ReiniciarTimer();
}

void TBotManager::RelatoEntregue(unsigned long long tag) {
  // A conversation that closes serves the next one waiting: the list changes.
  std::vector<TBotConversa*> abertas;
  for (const auto& conversa : FConversas) abertas.push_back(conversa.get());
  for (TBotConversa* conversa : abertas) {
    const bool aberta = std::any_of(FConversas.begin(), FConversas.end(),
                                    [conversa](const auto& item) { return item.get() == conversa; });
    if (aberta) conversa->RelatoEntregue(tag);
  }
}

// The message that opened a conversation is always taken, also when it
// carries no timestamp (the conversation starts with 0); a later one is new
// when it is newer than the last one taken. The monitor's rounds overlap and
// their answers may come out of order: a round made before the contact's
// last message was taken may still report an older one (the greeting after
// the option), which must not be answered again. Timestamps count whole
// seconds: a message of the last one's second is new unless its id was taken
// (a message without an id is taken for a repeat).
bool TBotManager::JaRecebida(const TMessagesClass& AMessagem) const {
  if (!AMessagem.FSender) return false;
  const TBotConversa* conversa = BuscarConversa(AMessagem.FSender->FId);
  if (conversa == nullptr) return false;
  if (AMessagem.FT != conversa->FIDMensagem) return AMessagem.FT < conversa->FIDMensagem;
  return AMessagem.FId.empty() || conversa->FIdsTomados.count(AMessagem.FId) != 0;
}

const TMessagesClass* TBotManager::PrimeiraNova(const TChatClass& AChat) const {
  for (const auto& message : AChat.FMessages)
    if (message && !JaRecebida(*message)) return message.get();
  return nullptr;
}

// The contact's messages reported with the one answered (a greeting written
// twice, say) go with it: the chat is marked read, and on a quiet machine the
// page never reports them again. A round made before the mark took effect
// repeats them; they are not new then either, or a greeting written twice
// would get the menu twice.
void TBotManager::TomarRelato(const TChatClass& AChat, const TMessagesClass& AMessagem) {
  TBotConversa* conversa = BuscarConversa(AMessagem.FSender->FId);
  if (conversa == nullptr) return;  // its conversation ended with the answer
  for (const auto& message : AChat.FMessages) {
    if (!message || !message->FSender || message->FSender->FId != conversa->FID) continue;
    if (message->FT > conversa->FIDMensagem) {
      conversa->FIDMensagem = message->FT;
      conversa->FIdsTomados.clear();
    }
    if (message->FT == conversa->FIDMensagem && !message->FId.empty()) conversa->FIdsTomados.insert(message->FId);
  }
}

void TBotManager::OuvirQuemEspera(const TChatClass& AChat, const std::string& AId) {
  for (const auto& message : AChat.FMessages) {
    const TBotConversa* conversa = BuscarConversa(AId);
    if (conversa == nullptr || conversa->Situacao() != saEmEspera) return;
    if (message && message->FSender && message->FSender->FId == AId && !JaRecebida(*message))
      ProcessarResposta(*message);
  }
}

TBotConversa* TBotManager::BuscarConversa(const std::string& AId) const {
  for (const auto& conversa : FConversas)
    if (conversa->FID == AId) return conversa.get();
  return nullptr;
}

TBotConversa* TBotManager::NovaConversa(const TMessagesClass& AMessage) {
  const bool temVaga = static_cast<std::int32_t>(FConversas.size()) < FSimultaneos;
  auto conversa = std::make_unique<TBotConversa>(this);
  conversa->FTipoUsuario = AMessage.FBody == FSenhaADM ? tpAdm : tpCliente;
  conversa->SetTempoInatividade(FTempoInatividade);
  conversa->FEsperaRelato = FEsperaRelato;
  if (OnPedirRelato) conversa->FPedirRelato = [this] { return OnPedirRelato(); };
  conversa->FID = AMessage.FSender->FId;
  const std::size_t at = conversa->FID.find('@');
  conversa->FTelefone = at == std::string::npos ? std::string() : conversa->FID.substr(0, at);
  conversa->FNome =
      AMessage.FSender->FPushname.empty() ? AMessage.FSender->FFormattedName : AMessage.FSender->FPushname;
  conversa->OnSituacaoAlterada = [this](TBotConversa* c) { ConversaSituacaoAlterada(c); };
  conversa->FPaginaAusente = [this] { return OnPaginaAusente && OnPaginaAusente(); };
  conversa->FEsperaPelaPagina = [this, c = conversa.get()] {
    return (OnRespostasACaminho && OnRespostasACaminho(c->FID) > 0) || c->FPaginaAusente();
  };
  conversa->FRelatosDaPagina = [this] { return OnRelatosDaPagina ? OnRelatosDaPagina() : 0ULL; };
  TBotConversa* added = conversa.get();
  FConversas.push_back(std::move(conversa));
#if defined(TMX_SOAK_LEAK_SEAM)
  soak::ConversaAberta();
#endif
  added->SetSituacao(temVaga || added->FTipoUsuario == tpAdm ? saNova : saEmEspera);
  return added;
}

TBotConversa* TBotManager::BuscarConversaEmEspera() const {
  for (const auto& conversa : FConversas)
    if (conversa->Situacao() == saEmEspera) return conversa.get();
  return nullptr;
}

TBotConversa* TBotManager::AtenderProximoEmEspera() {
  TBotConversa* conversa = BuscarConversaEmEspera();
  if (conversa == nullptr) return nullptr;
  conversa->SetSituacao(saNova);
  conversa->ReiniciarTimer();
  try {
    ProcessarInteracao(conversa);
  } catch (const std::exception& e) {
    // This contact cannot be served (its number is refused): it is logged
    // and closed, and its place goes to the next one waiting.
    LogAtendimentos("Contato " + conversa->FID + " ignorado: " + e.what());
    conversa->SetSituacao(saFinalizada);
    return nullptr;
  }
  return conversa;
}

void TBotManager::ProcessarInteracao(TBotConversa* Conversa) {
  if (OnInteracao) OnInteracao(Conversa);
}

void TBotManager::ConversaSituacaoAlterada(TBotConversa* Conversa) {
  if (Conversa->Situacao() != saInativa && Conversa->Situacao() != saFinalizada) return;
  // A closed conversation always leaves the list, whatever its last handling did.
  try {
    ProcessarInteracao(Conversa);
  } catch (const std::exception& e) {
    LogAtendimentos("Contato " + Conversa->FID + ": " + e.what());
  }
  Retire(Conversa);
  AtenderProximoEmEspera();
}

void TBotManager::Retire(TBotConversa* Conversa) {
  auto it = std::find_if(FConversas.begin(), FConversas.end(),
                         [Conversa](const auto& item) { return item.get() == Conversa; });
  if (it == FConversas.end()) return;
  FRetired.push_back(std::move(*it));
  FConversas.erase(it);
  QTimer::singleShot(0, FGuiContext.get(),
                     [this] { Protegido("TBotManager.FreeRetired", [this] { FreeRetired(); }); });
}

void TBotManager::FreeRetired() {
  // A handler that keeps events flowing can bring us here while a retired
  // conversation is still inside its expiry handling: that one waits.
  std::erase_if(FRetired, [](const auto& conversa) { return !conversa->Expirando(); });
  if (!FRetired.empty())
    QTimer::singleShot(0, FGuiContext.get(),
                       [this] { Protegido("TBotManager.FreeRetired", [this] { FreeRetired(); }); });
}

}  // namespace tmx
