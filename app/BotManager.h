// The conversation manager and one contact's conversation.
//
// TBotManager turns the chats with unread messages that the automation
// component reports into conversations (TBotConversa), one per contact: it
// skips groups and saved contacts, drops a message it has already seen, serves
// at most FSimultaneos conversations and lets the others wait in arrival
// order, closes a conversation after FTempoInatividade ms of silence (once
// the page has reported what the contact wrote until then) and then serves
// the first waiting one. The silence counts from the contact's last message
// or from the moment the program's last answer to him left the page (the
// page may take it at once and hold it pending for long, without its
// network or on a loaded machine), whichever is later: a page slow to send
// an answer must not close the conversation before the contact has seen
// it, nor a page gone away before his answer could be reported (a page that
// is there but silent closes it after a bounded number of intervals).
// Every conversation that needs attention goes to the dialogue rules
// through OnInteracao.
//
// Everything runs on the GUI thread: the component raises its events there
// and the inactivity timers expire there. A closing conversation leaves the
// list at once but is freed only after its own expiry handling has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Types.h"

class QObject;
class QTimer;

namespace tmx {

class RAzaver;
class TChatClass;
class TChatList;
class TMessagesClass;

// State of a conversation; the ordinals are fixed.
enum TSituacaoConversa : std::uint8_t {
  saIndefinido,
  saNova,
  saEmAtendimento,
  saEmEspera,
  saInativa,
  saFinalizada,
};

// The state's name as written in code ("saNova"), as the log prints it.
std::string_view SituacaoConversaName(TSituacaoConversa value);

enum TTipoUsuario : std::uint8_t { tpCliente, tpAdm };

class TBotConversa;
using TNotifyConversa = std::function<void(TBotConversa* Conversa)>;

class TBotConversa : public TComponent {
 public:
  explicit TBotConversa(TComponent* owner);
  ~TBotConversa() override;

  TSituacaoConversa Situacao() const { return FSituacao; }
  // A changed state is stored, the timer runs only in saEmAtendimento, and
  // OnSituacaoAlterada is raised as the very last step.
  void SetSituacao(TSituacaoConversa Value);
  int TempoInatividade() const { return FTempoInatividade; }
  void SetTempoInatividade(int Value);
  // In saNova and saEmAtendimento a full inactivity interval starts now.
  void ReiniciarTimer();
  // An interval ends while an answer to the contact is still on its way, or
  // while no page reports his messages (FEsperaPelaPagina): his silence is
  // not his own, and the conversation waits another interval. The waits are
  // bounded by what the page does, not by the time they take: an interval
  // during which the page was away (FPaginaAusente) or sent some report
  // (FRelatosDaPagina grew: alive, however slow) is waited again without
  // counting; after kEsperasPelaResposta intervals in which a page that was
  // there sent nothing at all, the conversation closes whatever became of
  // the answer or the report (logged once).
  static constexpr int kEsperasPelaResposta = 3;
  std::function<bool()> FEsperaPelaPagina;
  // No page reports the contacts' messages now (one went, the next one is
  // not ready): a message the contact writes meanwhile comes with the next.
  std::function<bool()> FPaginaAusente;
  // How many reports the page has sent so far (any kind); unassigned, the
  // page is taken to send none.
  std::function<unsigned long long()> FRelatosDaPagina;
  // The inactivity timer expired: the conversation closes.
  void TimerSleepExecute(TObject* Sender);
  bool TimerAtivo() const;
  // What the timer does at the end of an interval. A contact's message
  // reaches the program only with a later report of unread chats, which may
  // come after the interval, however late (the page reports late, the
  // program was held up). So the end of the interval asks the page for a
  // report of its own (FPedirRelato) and the conversation closes once that
  // report has been handled (RelatoEntregue) and at least FEsperaRelato ms
  // have passed, unless a message is taken meanwhile (which starts a new
  // interval). A report that has not come is waited for interval after
  // interval, asked again at each, for kEsperasPelaResposta intervals in
  // which a page was there, whatever else it answered (then the
  // conversation closes, logged once). With FPedirRelato unassigned it
  // closes FEsperaRelato ms after the interval.
  void IntervaloEsgotado();
  bool InatividadeVencida() const { return FInatividadeVencida; }
  std::int32_t FEsperaRelato = 0;
  // Asks the page for a report of unread chats taken now; gives the ask's
  // tag (later asks have greater ones), 0 when no page could be asked.
  std::function<unsigned long long()> FPedirRelato;
  // The page's report asked with `tag` has been handled.
  void RelatoEntregue(unsigned long long tag);
  // Inside its own expiry handling (it must not be freed then).
  bool Expirando() const { return FExpirando; }

  TTipoUsuario FTipoUsuario = tpCliente;
  std::string FID;
  std::string FTelefone;
  Extended FIDMensagem = 0;
  // Ids of the messages taken within FIDMensagem's second: timestamps count
  // whole seconds, and another message of that second is still new.
  std::set<std::string> FIdsTomados;
  std::string FNome;
  std::int32_t FEtapa = 0;
  std::string FPergunta;
  std::string FResposta;
  Extended FLat = 0;
  Extended FLng = 0;
  // The contact greeted while he waited for a place. What he wrote since
  // replaced the greeting in FResposta; his turn answers the greeting.
  bool FSaudouNaEspera = false;

  // Raised, when assigned, after each change of state.
  TNotifyConversa OnSituacaoAlterada;

 private:
  TSituacaoConversa FSituacao = saIndefinido;
  std::int32_t FTempoInatividade = 0;
  bool FExpirando = false;
  bool FInatividadeVencida = false;
  int FEsperasPelaResposta = 0;  // intervals waited in which the page was there and sent nothing
  int FEsperasPeloRelato = 0;    // intervals waited for the asked report with a page there
  unsigned long long FRelatosNoInicio = 0;  // FRelatosDaPagina when the running wait began
  bool FPaginaCalada = false;  // the bound of the waits for the page was reached (and logged)
  unsigned long long FRelatoPedido = 0;  // the first report asked since the interval ended
  bool FRelatoVisto = false;    // ... has been handled
  bool FEsperaCumprida = false;  // FEsperaRelato has passed since the interval ended
  // Another interval waited for the page; false (logged once) at the bound.
  bool EsperarPelaPagina();
  // Another interval waited for the asked report; false (logged) at the bound.
  bool EsperarPeloRelato();
  // The log's line of a conversation closed at the bound of the waits for the page.
  void EncerradaSemAPagina() const;
  // The timer runs `ms` from now, and the page's reports are counted from now.
  void Esperar(int ms);
  unsigned long long RelatosDaPagina() const;
  void PedirRelato();
  // Nothing of the interval's end is pending any more.
  void RecomecarEspera();
  std::unique_ptr<QTimer> FTimerSleep;
};

class TBotManager : public TComponent {
 public:
  explicit TBotManager(TComponent* owner);
  ~TBotManager() override;

  // The unread-messages event of the component: each private chat from a
  // contact not saved in the phone is flagged as seen and its first message
  // processed. A chat without messages or a message without sender is skipped.
  void AdministrarChatList(RAzaver& ARAzaver, const TChatList& AChats);
  void ProcessarResposta(const TMessagesClass& AMessagem);
  // An answer to `AId` has left the component's page: the contact's
  // silence counts from now.
  void RespostaConfirmada(const std::string& AId);
  // A page reports the contacts' messages again after one went: the time
  // without a page was no contact's silence, each open conversation's
  // interval starts again.
  void PaginaDeVolta();
  // The page's report of unread chats asked with `tag` has been handled:
  // the conversations waiting for it after their interval close.
  void RelatoEntregue(unsigned long long tag);
  TBotConversa* BuscarConversa(const std::string& AId) const;
  // The message repeats the one its contact's conversation took last.
  bool JaRecebida(const TMessagesClass& AMessagem) const;
  // The chat's first message that is not a repeat; null when there is none.
  const TMessagesClass* PrimeiraNova(const TChatClass& AChat) const;
  // Marks as taken, by the contact's conversation, every message of the
  // chat's report: marking the chat read swallows them with the one answered.
  void TomarRelato(const TChatClass& AChat, const TMessagesClass& AMessagem);
  // A contact waiting for a place is only listened to: every new message of
  // his chat's report goes to the dialogue in order, none is swallowed with
  // the first (a greeting among them is what his turn answers).
  void OuvirQuemEspera(const TChatClass& AChat, const std::string& AId);
  TBotConversa* NovaConversa(const TMessagesClass& AMessage);
  TBotConversa* BuscarConversaEmEspera() const;
  TBotConversa* AtenderProximoEmEspera();
  void ProcessarInteracao(TBotConversa* Conversa);
  void ConversaSituacaoAlterada(TBotConversa* Conversa);

  // The conversations in order of creation (served and waiting).
  int Count() const { return static_cast<int>(FConversas.size()); }
  TBotConversa* Conversas(int index) const { return FConversas.at(index).get(); }

  std::string FSenhaADM;
  std::int32_t FSimultaneos = 0;
  std::int32_t FTempoInatividade = 0;
  // How long a conversation whose interval ended waits for a late report
  // (each new conversation's FEsperaRelato).
  std::int32_t FEsperaRelato = 0;

  // Raised, when assigned, for each conversation that needs the dialogue.
  TNotifyConversa OnInteracao;
  // Answers to the contact `AId` handed to the component that have not left
  // its page yet (not confirmed, or held pending); unassigned, none are
  // taken to be on their way.
  std::function<int(const std::string& AId)> OnRespostasACaminho;
  // The component has no page reporting the contacts' messages (it went
  // away, the next one is not ready): a contact's message written meanwhile
  // comes only with the next page, so no conversation closes meanwhile.
  // Unassigned, a page is always there.
  std::function<bool()> OnPaginaAusente;
  // How many reports the component's pages have sent so far (each
  // conversation's FRelatosDaPagina); unassigned, none.
  std::function<unsigned long long()> OnRelatosDaPagina;
  // Asks the page for a report of unread chats taken now (each
  // conversation's FPedirRelato); unassigned, none is asked.
  std::function<unsigned long long()> OnPedirRelato;

 private:
  // Takes a closed conversation out of the list; it is freed once control is
  // back in the event loop, after the expiry handling that closed it.
  void Retire(TBotConversa* Conversa);
  void FreeRetired();

  std::vector<std::unique_ptr<TBotConversa>> FConversas;
  std::vector<std::unique_ptr<TBotConversa>> FRetired;
  std::unique_ptr<QObject> FGuiContext;  // receiver of the deferred frees
};

}  // namespace tmx
