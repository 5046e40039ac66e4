// RAzaver: the non-visual component through which the application uses
// WhatsApp. It keeps the session status, turns the console window's
// notifications into status changes and events, drives the QR-code login and
// the ordered disconnect, and offers the messaging operations.
//
// Messaging operations validate on the caller's thread and report refused
// input through OnErroAndWarning; their script call runs on the GUI thread
// (the thread that created the component) after a random delay of up to
// Config().AutoDelay() ms. Steps whose delays end at the same moment run in
// call order, so a text and its file sent together keep their order.
// Sending leaves the chat's unread messages unread (see RAzaver.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/ConsoleWindow.h"
#include "automation/RAzaverAdjustNumber.h"
#include "automation/RAzaverClasses.h"
#include "automation/RAzaverConfig.h"
#include "automation/RAzaverDelivery.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverTypes.h"
#include "platform/classes/Component.h"
#include "platform/classes/Exception.h"
#include "platform/classes/Object.h"

class QObject;
class QTimer;

namespace tmx {

// Emoji texts offered to applications.
struct RAzaverEmoticons {
  static constexpr const char* Sorriso = "\xF0\x9F\x98\x80";
  static constexpr const char* Joinha = "\xF0\x9F\x91\x8D";
  static constexpr const char* Coracao = "\xE2\x9D\xA4\xEF\xB8\x8F";
  static constexpr const char* Atencao = "\xE2\x9A\xA0\xEF\xB8\x8F";
};

using TGetUnReadMessages = std::function<void(const TChatList& Chats)>;
using TGetUnReadMessagesFromMe = std::function<void(const TChatList& Chats)>;
using TOnAllContacts = std::function<void(const TRetornoAllContacts& AllContacts)>;
using TOnAllGroups = std::function<void(const TRetornoAllGroups& AllGroups)>;
using TOnAllGroupAdmins = std::function<void(const TRetornoAllGroupAdmins& AllGroups)>;
using TOnAllGroupContacts = std::function<void(const TClassAllGroupContacts& Contacts)>;
using TOnGetQrCode = std::function<void(TObject* Sender, const TResultQRCodeClass& QrCode)>;
using TOnGetCheckIsConnected = std::function<void(TObject* Sender, bool Connected)>;
using TOnGetCheckIsValidNumber =
    std::function<void(TObject* Sender, const std::string& Number, bool IsValid)>;
using TOnNewCheckNumber = std::function<void(const TReturnCheckNumber& vCheckNumber)>;
// An answer to `number` (adjusted, as sent) has left the current page: the
// page confirmed it, or reported that one it confirmed pending has left.
using TOnAnswerConfirmed = std::function<void(const std::string& number)>;
using TOnPageBack = std::function<void()>;
// The page has sent the report of unread chats asked with `tag` (AskUnreadReport).
using TOnUnreadReported = std::function<void(unsigned long long tag)>;
using TOnGetProfilePicThumb = std::function<void(TObject* Sender, const std::string& Base64)>;
using TOnGetStatusMessage = std::function<void(const TResponseStatusMessage& Result)>;
using TOnGetInviteGroup = std::function<void(const std::string& Invite)>;
using TOnGetMe = std::function<void(const TGetMeClass& vMe)>;
using TOnGetIncomingCall = std::function<void(const TReturnIncomingCall& incomingCall)>;

// A start refused for a cause no new attempt changes (RAzaver::LastingRefusal).
class ELastingRefusal : public Exception {
 public:
  using Exception::Exception;
};

class RAzaver : public TComponent {
 public:
  // Raises CR LF + "Componente GlobalCEFApp não foi inicializado ..." when the
  // engine configuration object has no settings file (not while designing).
  // `clock` is the time the answers in doubt are kept by (the steady clock
  // when none is given).
  explicit RAzaver(TComponent* owner = nullptr, TAnswersInDoubt::TClock clock = {});
  ~RAzaver() override;
  RAzaver(const RAzaver&) = delete;
  RAzaver& operator=(const RAzaver&) = delete;

  // After the stored properties are applied: starts the login when AutoStart.
  void Loaded() override;

  // ---- properties ----
  const std::string& Version() const { return Fversion; }
  IRAzaverJS* InjectJS() const { return FInjectJS.get(); }
  RAzaverConfig& Config() { return *FInjectConfig; }
  RAzaverAdjusteNumber& AjustNumber() { return *FAdjustNumber; }
  // The owned objects cannot be replaced: these raise the cannot-assign error.
  void SetInjectJS(const IRAzaverJS* value);
  void SetConfig(const RAzaverConfig* value);
  void SetAjustNumber(const RAzaverAdjusteNumber* value);
  TFormQrCodeType FormQrCodeType() const { return FFormQrCodeType; }
  void SetQrCodeStyle(TFormQrCodeType value);
  TLanguageRAzaver LanguageRAzaver() const { return FLanguageRAzaver; }
  void SetLanguageRAzaver(TLanguageRAzaver value);
  int BatteryLevel() const { return FGetBatteryLevel; }
  const std::string& MyNumber() const { return FMyNumber; }
  const std::string& IsDelivered() const { return FIsDelivered; }
  bool Authenticated() const { return Status() == Inject_Initialized; }
  TStatusType Status() const { return Fstatus.load(); }
  RAzaverEmoticons Emoticons() const { return FEmoticons; }
  bool FormQrCodeShowing() const { return GetAppShowing(); }
  void SetFormQrCodeShowing(bool value) { SetAppShowing(value); }
  bool GetAppShowing() const;
  void SetAppShowing(bool value);

  // ---- lifecycle ----
  // Status is Inject_Initialized; with PRaise, raises "Não Conectado ..." otherwise.
  bool Auth(bool PRaise = true);
  bool TestConnect() const { return Status() == Inject_Initialized; }
  void SetAuth(bool value);
  void FormQrCodeStart(bool PViewForm = true);
  void FormQrCodeStop();
  void FormQrCodeReloader();
  bool ConsolePronto();
  void ConsoleClear();
  // Asks the console window to close and waits (keeping events flowing) until
  // it reports Inject_Destroy; the browser is destroyed by force after
  // DisconnectForceAfterMs and the wait ends after DisconnectBoundMs at the
  // latest, taking the session as destroyed. The window is forgotten
  // DestroyTimerMs later.
  void Disconnect();
  // Refused, as Disconnect refuses it, while a session is still closing:
  // then nothing of the program's end begins (no wait window, and a session
  // dropped later is still opened again).
  void ShutDown(bool PWarning = true);
  std::string StatusToStr() const { return StatusText(Status()); }

  // ---- keeping the session open (a program that serves unattended) ----
  // When set, a login that cannot start is reported through OnErroAndWarning
  // (never in a message box) and tried again, and a session that drops (the
  // phone unlinked, the connection lost) is closed and opened again, its QR
  // code shown for the phone to link again. The attempts come after
  // ReopenFirstMs, each further one after twice the wait before, up to
  // ReopenMaxMs, until a session opens or the component shuts down. Each
  // drop, refusal and recovery is reported once.
  bool KeepSessionOpen() const { return FKeepSessionOpen; }
  void SetKeepSessionOpen(bool value);
  // A new attempt is due (the session dropped or a start was refused).
  bool ReopenPending() const;
  // Why the last start could not begin when no new attempt changes it (a
  // web client address refused, a script made for a newer Tramontix): said
  // once through OnErroAndWarning, no attempt follows, and showing the
  // window raises ELastingRefusal with it. Empty otherwise.
  const std::string& LastingRefusal() const { return FLastingRefusal; }
  // The wait before the attempt due (or the last one made); 0 before any.
  int ReopenDelayMs() const { return FReopenDelayMs; }

  const TNotifyEvent& OnLowBattery() const { return FOnLowBattery; }
  void SetOnLowBattery(TNotifyEvent handler);

  // ---- handlers given to the console window, the settings and the script holder ----
  void Int_OnNotificationCenter(TTypeHeader PTypeHeader, const std::string& PValue,
                                TRAzaverObject* PReturnClass);
  void Int_OnErroInterno(TObject* Sender, const std::string& PError, const std::string& PInfoAdc);
  void Int_OnUpdateJS(TObject* Sender);
  void LimparQrCodeInterno();
  void OnCLoseFrmInt(TObject* Sender, bool& CanClose);
  void OnDestroyConsole(TObject* Sender);

  // ---- messaging ----
  //
  // An answer to a contact (every operation below that sends something to a
  // chat) is done only once a page shows it in the contact's chat
  // (TAnswersInDoubt, RAzaverDelivery.h): the page confirms a send once it
  // holds the message, which may still be on its way out. When a page goes
  // away (a reload or a new document, a renderer that ended, the session
  // dropped or unlinked, the browser ended), the answers it had not
  // confirmed, those kept in doubt, and those given or due while no page
  // existed are sent, again or for the first time, in the order of the
  // calls, once the new page's web client is ready, except what the
  // contact's chat shows after the contact's message the answer followed (a
  // text, a file's caption and name, a link, a location, a contact's
  // number). Meanwhile the contacts' newer answers wait behind them. A chat
  // that cannot tell yet (the call fails, no such message in the chat) is
  // asked again while the page is there (TDeliveryCheck); one that still
  // cannot tell when the page gives up (no such call, the message never
  // loaded, no report) has them sent again, unless two copies may already
  // show: a contact may get an answer twice, never a third time, never
  // none. A send the page refuses (or the web client gives up) is tried
  // again after SendRetryMs; one it neither confirms nor refuses has its
  // chat asked after UnconfirmedBoundMs (AskAboutUnconfirmed).
  void Send(const std::string& PNumberPhone, const std::string& PMessage, const std::string& PEtapa = {});
  void SendFile(const std::string& PNumberPhone, const std::string& PFileName,
                const std::string& PMessage = {});
  void SendBase64(const std::string& vBase64, const std::string& vNum, const std::string& vFileName,
                  const std::string& vMess);
  void SendLinkPreview(const std::string& PNumberPhone, const std::string& PVideoLink,
                       const std::string& PMessage);
  void SendLocation(const std::string& PNumberPhone, const std::string& PLat, const std::string& PLng,
                    const std::string& PName, const std::string& PAddress);
  void sendPool(const std::string& PGroupID, const std::string& PTitle, const std::string& PSurvey);
  void SendButtons(const std::string& phoneNumber, const std::string& titleText, const std::string& buttons,
                   const std::string& footerText, const std::string& etapa = {});
  void SendButtonList(const std::string& phoneNumber, const std::string& titleText1,
                      const std::string& titleText2, const std::string& titleButton,
                      const std::string& options, const std::string& etapa = {});
  void SendContact(const std::string& PPhoneDestiny, const std::string& PPhoneContact,
                   const std::string& PNameContact);
  void ReadMessages(const std::string& vID);
  void deleteConversation(const std::string& PNumberPhone);
  // The page went away (its renderer ended, a new document, the session
  // dropped, the browser ended: `kind`): what it confirmed is in doubt, and
  // its late confirmations confirm nothing. The first report of a loss
  // records its kind and moment.
  void PageLost(TAnswersInDoubt::TLossKind kind);
  // The last loss recorded (its kind, moment and the page that went).
  std::optional<TAnswersInDoubt::TLoss> LastLoss() const;
  // The console window has put the script into a new page: once its web
  // client is ready, the answers in doubt go to it, unless its chats show
  // them (see the messaging operations).
  void ResendUnconfirmed();
  // The chat `vID` was last marked read (ReadMessages) in a page that went
  // away without the mark being sure to have left it, or the page refused
  // the mark: it may still be unread.
  bool SeenLost(const std::string& vID) const;
  // The web client of the page the script went into last has said it is
  // ready (or its bound is over): until then a page that does not report
  // the account logged in is loading, not logged out.
  bool WebClientReady() const;
  // No page reports the contacts' messages now: the last one went and the
  // next one's web client is not ready yet.
  bool PageAway() const;
  // Asks the page for a report of unread chats taken now: OnUnreadReported
  // follows once it has been handled (OnGetUnReadMessages, when not empty).
  // Gives the ask's tag (later asks have greater tags), 0 when no page could
  // be asked. One ask at a time: while the current page has not answered
  // the last one, it is only asked whether it is there (an answer that
  // counts in PageReports); the next ask follows once it has answered,
  // and its tag is the one given. An ask unanswered for
  // UnreadReportBoundMs is taken as lost and made anew.
  unsigned long long AskUnreadReport();
  // How many reports the pages have sent so far: reports of unread chats,
  // the tags of asked reports, answers' confirmations and refusals, chats'
  // sent messages, web-client answers. A page that sends any is there,
  // however slow.
  unsigned long long PageReports() const;
  // Answers to `number` (adjusted) not confirmed yet, those still waiting
  // for their delay included.
  int UnconfirmedSends(const std::string& number) const;
  // Answers to `number` (adjusted) that have not left a page yet: not
  // confirmed yet, or confirmed while the page holds them pending (a page
  // without its network, a loaded machine), until it reports them gone or
  // UnconfirmedBoundMs has passed with the page reporting
  // (AskAboutUnconfirmed).
  int AnswersNotLeft(const std::string& number) const;
  // Sends and other delayed steps scheduled that have not run yet.
  int StepsOnTheirWay() const;
  // The chats whose last reported message or last mark as read is kept,
  // at most MaxChatsKept of each: past that the ones used longest ago go
  // (an answer to such a chat is sent again after a loss instead of asked
  // about; such a chat is not marked read again after a loss).
  static constexpr std::size_t MaxChatsKept = 5000;
  std::size_t ChatsKept() const;

  // ---- queries, groups and profile ----
  // Asynchronous, after the random delay (as the messaging operations).
  void CheckDelivered();
  void GetUnReadMessages();
  void createGroup(const std::string& PGroupName, const std::string& PParticipantNumber);
  // Asynchronous, without delay.
  void CheckIsValidNumber(const std::string& PNumberPhone);
  void NewCheckIsValidNumber(const std::string& PNumberPhone);
  void GroupAddParticipant(const std::string& PIDGroup, const std::string& PNumber);
  void GroupRemoveParticipant(const std::string& PIDGroup, const std::string& PNumber);
  void GroupPromoteParticipant(const std::string& PIDGroup, const std::string& PNumber);
  void GroupDemoteParticipant(const std::string& PIDGroup, const std::string& PNumber);
  void GroupDelete(const std::string& PIDGroup);
  void GroupLeave(const std::string& PIDGroup);
  void GroupRemoveInviteLink(const std::string& PIDGroup);
  void GroupJoinViaLink(const std::string& PLinkGroup);
  void listGroupContacts(const std::string& PIDGroup);
  void Logtout();
  // Synchronous: the script call runs at once on the caller's (GUI) thread.
  void GetStatusContact(const std::string& PNumber);
  void CleanALLChat(const std::string& PNumber);
  void GetGroupInviteLink(const std::string& PIDGroup);
  void SetProfileName(const std::string& vName);
  void SetStatus(const std::string& vStatus);
  void GetMe();
  void GetAllContacts();
  void GetAllGroups();
  void GetAllChats();
  void GetBatteryStatus();
  void CheckIsConnected();
  void getProfilePicThumb(const std::string& AProfilePicThumbURL);
  // Item Pindex of the console window's last list of all chats; null without
  // a window, a list or such an item. The chat belongs to that list.
  TChatClass* GetChat(int Pindex);
  TContactClass* GetContact(int Pindex) {
    (void)Pindex;
    return nullptr;
  }

  // ---- events ----
  TNotifyEvent OnDisconnectedBrute;
  TGetUnReadMessages OnGetUnReadMessages;
  TGetUnReadMessagesFromMe OnGetUnReadMessagesFromMe;
  TOnAllGroupContacts OnGetAllGroupContacts;
  TOnAllContacts OnGetAllContactList;
  TOnAllGroups OnGetAllGroupList;
  TOnAllGroupAdmins OnGetAllGroupAdmins;
  TNotifyEvent OnGetBatteryLevel;
  TOnGetCheckIsConnected OnIsConnected;
  TOnGetCheckIsValidNumber OnGetCheckIsValidNumber;
  TOnGetProfilePicThumb OnGetProfilePicThumb;
  TOnGetQrCode OnGetQrCode;
  TNotifyEvent OnUpdateJS;
  TGetUnReadMessages OnGetChatList;
  TNotifyEvent OnGetMyNumber;
  TNotifyEvent OnGetIsDelivered;
  TNotifyEvent OnGetStatus;
  TNotifyEvent OnConnected;
  TNotifyEvent OnDisconnected;
  TOnErroInternal OnErroAndWarning;
  TNotifyEvent OnAfterInjectJs;
  TNotifyEvent OnAfterInitialize;
  TOnGetStatusMessage OnGetStatusMessage;
  TOnGetInviteGroup OnGetInviteGroup;
  TOnGetMe OnGetMe;
  TOnNewCheckNumber OnNewGetNumber;
  TOnGetIncomingCall OnGetIncomingCall;
  TOnAnswerConfirmed OnAnswerConfirmed;
  // A page reports the chats again after a loss (its check has ended).
  TOnPageBack OnPageBack;
  TOnUnreadReported OnUnreadReported;

 private:
  class TSendQueue;

  void SetStatus(TStatusType status) { Fstatus.store(status); }
  void RaiseNotify(const TNotifyEvent& event) {
    if (event) event(this);
  }
  void ChangeStatus(TStatusType status);
  void ChatNotification(TTypeHeader kind, TRAzaverObject* result);
  void BatteryNotification(const std::string& value);
  void ShowError(const std::string& text);
  // The login's steps; the refusal's message when it cannot start.
  std::optional<TRAzaverMsg> StartLogin(bool PViewForm);
  // What the operator reads for a refused start: its cause, and for a cause
  // no new attempt changes (`lasting`) where it is changed.
  std::string RefusalText(TRAzaverMsg refusal, bool& lasting) const;
  // A window whose browser could not be created is not kept.
  void ForgetUnconnectedConsole(IConsoleWindow* console);
  // The session dropped: it is closed once the notification that said so
  // has returned (never from inside the browser's own callback), then opened
  // again when the session is to be kept open.
  void SessionDropped();
  void CloseDroppedSession();
  void ScheduleReopen();
  void ReopenSession();
  void RefusedStart(TRAzaverMsg refusal);
  void RefusedStart(const std::string& text);
  void SessionOpened();
  // The window of the disconnected session, forgotten now rather than when
  // its timer fires, so that a new login creates a new one.
  void ForgetDisconnectedConsole();
  void ForceBrowserDestroy(IConsoleWindow* console);
  // Raises "Aguarde... Finalizando aplicação" while a session is closing.
  void RefuseWhileClosing() const;
  void ReleaseConsoleWindow();
  // A forgotten console window is freed once it is no longer busy handling a
  // line or a notification (it may be forgotten from inside one).
  void RetireConsole(std::unique_ptr<IConsoleWindow> console);
  void FreeIdleRetiredConsoles();

  // Refusals of the messaging operations (reported, never raised).
  bool AcceptsDestination(const std::string& number);
  bool AcceptsContent(const std::string& content, const std::string& info);
  // Runs `step` on the GUI thread after the random delay, when a console
  // window still exists then; an exception of the step is reported.
  void ScheduleStep(const std::string& info, std::function<void(IConsoleWindow&)> step,
                    bool randomDelay = true);
  // Runs a step on `console`; its exception is reported with `info`.
  void RunStep(IConsoleWindow& console, const std::string& info,
               const std::function<void(IConsoleWindow&)>& step);
  // An answer to `number`: scheduled as ScheduleStep does, and kept until
  // the page confirms it (see the messaging operations). `content` is what
  // it shows in the chat; without it no chat can tell that it holds it.
  void ScheduleAnswer(const std::string& number, std::function<void(IConsoleWindow&)> step,
                      std::optional<TChatContent> content = std::nullopt);
  // Runs the kept answer `tag` on the console window, asking the page to
  // confirm it; without a window it waits for a page. True when it went to
  // a page.
  bool RunAnswer(unsigned long long tag);
  // The page took the send `tag` (see ConfirmedSendScript).
  void AnswerConfirmed(const std::string& tag);
  // The page confirmed the mark as read `tag`: true when it was one, and
  // its chat is asked for what the contact wrote after its anchor.
  bool SeenConfirmed(unsigned long long tag);
  // The send `tag`, which the page took pending, has left it.
  void AnswerLeft(const std::string& tag);
  // The page did not take the send `tag`: it goes again after a wait.
  void AnswerFailed(const std::string& tag);
  // Sends the page has neither confirmed nor refused, or holds pending, are
  // looked at until none is left (AskAboutUnconfirmed).
  void WatchUnconfirmed();
  // The answer `tag` did not reach the page (its send was refused, or threw
  // before the page had it): it goes again after a wait that grows up to
  // SendRetryMaxMs, unless it went out again meanwhile; the operator is
  // told once, with `why`.
  void RetryAnswer(unsigned long long tag, const std::string& why);
  // The chats of an unread report: those holding answers the current page
  // confirmed are asked whether they show them (ChatReported).
  void AskChatsToSettle(const std::vector<std::string>& chats);
  // Asks each chat of `asked` (with the messages its answers followed) under
  // the settle check `check`; a chat that cannot be asked is asked again at
  // its next report.
  void AskSettleQuestions(const std::map<std::string, std::vector<std::string>>& asked, const std::string& check);
  // A chat's report taken on page `page`, asked as question `question`
  // (by AskChatsToSettle or AskAboutUnconfirmed; 0: by a check that has
  // ended): the delivery class settles what it shows and rules out the
  // copies it cannot hold; an answer no copy of which may show any more
  // goes again.
  void ChatReported(const TSentMessagesReport& report, unsigned long long page, unsigned long long question);
  // The answer to `number` is given up (TAnswersInDoubt::MaxRefusals): the log says so once.
  void TellAnswerGivenUp(const std::string& number);
  // The check a settle question carries: the current page and the
  // question's number. Called under FAnswersLock.
  std::string SettleCheck();
  // Reads a report's check: "settle.<page>.<question>", or a delivery
  // check's "<page>" (question 0).
  static bool ReadSettleCheck(const std::string& text, unsigned long long& page, unsigned long long& question);
  // The answers the current page has neither confirmed nor refused, or
  // holds pending, past UnconfirmedBoundMs while it reports: their contacts
  // no longer wait for them, and their chats are asked (ChatReported).
  void AskAboutUnconfirmed();
  // The page reported what we sent to a chat that a delivery check asked for.
  void SentMessagesReported(const std::string& report);
  // The page answered whether its web client is ready ("<page> true" or
  // "<page> false").
  void WebClientReported(const std::string& answer);
  void UnreadReported(const std::string& tag);
  // The page's line of `kind` reports on what it was asked or holds (PageReports).
  static bool IsPageReport(TTypeHeader kind);
  // Asks the page whether its web client is ready, until it is or the
  // bound is over; then asks the chats. Once they are asked, asks again
  // the chats that could not tell yet, at each poll.
  void PollWebClient();
  // Asks the chats of the answers in doubt what they hold.
  void AskChats();
  // Asks each chat of `asked` (with the messages its answers followed) of
  // the check of `page`; a chat the window cannot ask cannot tell yet.
  void AskChatQuestions(const std::map<std::string, std::vector<std::string>>& asked, unsigned long long page);
  // Asks again the chats that could not tell yet.
  void AskUntoldChats();
  // The chats of the check of `page` could not tell yet (the page could not
  // look, or has not loaded the contact's message): they are asked again
  // at the next poll, or at once when the web client says it is ready.
  void ChatsCannotTellYet(const std::set<std::string>& chats, unsigned long long page);
  // The check has all its reports, or its time is up: the answers the chats
  // hold are done, the rest are sent again, then those that waited behind.
  void FinishDeliveryCheck();
  // The check's timer: the check ends once every chat asked has reported or
  // its bound has passed on the component's clock, else the timer waits on.
  void DeliveryCheckTimerFired();
  // The chats not reported get a whole DeliveryCheckBoundMs from now (the
  // chats are asked, or one reported): under FAnswersLock.
  void RestartReportBound();
  // A console line was dropped: what it carried is asked again.
  void ConsoleLineDropped(TTypeHeader kind, const std::string& value);
  void AskAgainWhatWasDropped();
  // The operations on a group and a participant number (adjusted, "@"
  // required), without delay.
  void ScheduleParticipantStep(const std::string& PNumber,
                               std::function<void(IConsoleWindow&, const std::string& number)> step);
  // The operations on a group or link that must not be empty, without delay.
  void ScheduleGroupStep(const std::string& PIDGroup, std::function<void(IConsoleWindow&)> step);
  // The console window of a synchronous operation: null while terminating or
  // without a window.
  IConsoleWindow* SyncConsole() const;

  std::unique_ptr<RAzaverConfig> FInjectConfig;
  std::unique_ptr<IRAzaverJS> FInjectJS;
  RAzaverEmoticons FEmoticons;
  std::unique_ptr<RAzaverAdjusteNumber> FAdjustNumber;
  std::unique_ptr<TTranslatorRAzaver> FTranslatorRAzaver;
  std::unique_ptr<QTimer> FDestroyTmr;
  TFormQrCodeType FFormQrCodeType = Ft_Http;
  std::string FMyNumber;
  std::string FIsDelivered;
  int FGetBatteryLevel = -1;
  std::string Fversion = "4.0.2.0";
  std::atomic<TStatusType> Fstatus{Server_Disconnected};
  bool FDestruido = false;
  TLanguageRAzaver FLanguageRAzaver = TL_Portugues_BR;
  TNotifyEvent FOnLowBattery;

  std::unique_ptr<QObject> FGuiContext;  // receiver of the steps handed to the GUI thread
  std::unique_ptr<TSendQueue> FSendQueue;
  using Clock = std::chrono::steady_clock;
  mutable std::mutex FAnswersLock;  // the operations may be called on any thread
  TAnswersInDoubt FAnswers;  // every answer until a chat shows it
  unsigned long long FLastAnswerTag = 0;
  unsigned long long FLastUnreadAsk = 0;  // GUI thread
  // The ask of unread chats the page has not answered yet, and the page
  // generation it went to (a page that went takes it along).
  struct TUnreadAsk {
    unsigned long long tag = 0;
    unsigned long long page = 0;
    Clock::time_point at;  // on the component's clock
  };
  TUnreadAsk FUnreadAsk;  // GUI thread
  // What console lines dropped by the console window carried, asked of the
  // page again at once (ConsoleLineDropped). GUI thread.
  struct TDroppedLines {
    bool unread = false;          // a contact's message or an unread report
    std::set<std::string> chats;  // chats whose answer's line or report went
    bool due = false;             // the asks are on their way
  };
  TDroppedLines FDropped;
  bool FUnreadAskWanted = false;  // a report was asked meanwhile: the next ask follows (GUI thread)
  unsigned long long FPageReports = 0;   // GUI thread
  // The id of each chat's newest message in the last unread report, and
  // the report's order.
  struct TLastReported {
    std::string id;
    unsigned long long order = 0;
  };
  std::map<std::string, TLastReported> FLastReported;
  unsigned long long FReports = 0;
  // Chats asked whether they show the answers the current page confirmed,
  // not reported yet.
  std::map<std::string, Clock::time_point> FSettleAsked;  // when each was asked, on the component's clock
  // The last file sent, encoded: the answers kept in doubt that carry the
  // same attachment (the chatbot sends one with every answer) share it.
  std::shared_ptr<const std::string> FLastDataUri;
  std::shared_ptr<const std::string> SharedDataUri(std::string dataUri);
  // The chats' last marks as read: its tag, the page generation it went
  // to, whether the page refused it, and the chat's last message reported
  // when it was marked (what the mark read after it is asked for once the
  // page confirms the mark).
  struct TUnconfirmedSeen {
    unsigned long long tag = 0;
    unsigned long long page = 0;
    bool failed = false;
    std::string anchor;
  };
  std::map<std::string, TUnconfirmedSeen> FUnconfirmedSeen;
  // The page that is back is asked which answers that went to the one
  // before its chats hold, once its web client is ready. A chat that cannot
  // tell yet is asked again as long as the page is there: the page answers
  // the check's questions (its web client says it is loading, or a chat
  // tells) at least once in DeliveryCheckBoundMs; a page silent for that
  // long, or whose ready web client lets that long pass without a chat
  // telling, is given up, and the chats that did not tell have their
  // answers sent again.
  struct TDeliveryCheck {
    unsigned long long page = 0;                      // the page asked (its generation); 0: none runs
    bool asking = false;                              // the chats are asked (the web client is ready)
    bool webClientReady = false;                      // the page said its web client is ready
    bool waitTold = false;                            // the operator was told the check waits for the page
    Clock::time_point readyBound;                     // the web client is taken as ready then
    Clock::time_point reportBound;                    // nothing told by then: the chats not told cannot tell
    std::set<std::string> numbers;                    // contacts whose answers wait for it
    std::map<std::string, std::vector<std::string>> questions;  // chat -> the messages its answers followed
    std::set<std::string> unanswered;                 // chats asked and not reported yet
    std::set<std::string> untold;                     // chats that could not tell yet: asked again
    std::map<std::string, TSentMessagesReport> reports;  // by chat
    std::set<unsigned long long> resend;                 // answers in doubt
    std::set<unsigned long long> held;                // answers of those contacts due meanwhile
  };
  TDeliveryCheck FDeliveryCheck;  // under FAnswersLock
  std::unique_ptr<QTimer> FDeliveryCheckTmr;
  std::unique_ptr<QTimer> FWebClientTmr;
  std::unique_ptr<QTimer> FUnconfirmedTmr;  // AskAboutUnconfirmed, while answers await a page
  bool FWebClientReady = true;  // GUI thread
  std::vector<std::unique_ptr<IConsoleWindow>> FRetiredConsoles;
  unsigned long long FDisconnectedGeneration = 0;  // the console window a disconnect forgets

  bool FKeepSessionOpen = false;
  bool FShuttingDown = false;
  bool FDropPending = false;    // a dropped session waits to be closed
  int FReopenDelayMs = 0;       // the wait before the next attempt; 0: none made yet
  std::string FRecoveryText;    // reported when a session opens again; empty: nothing to recover
  std::string FLastRefusal;     // the refused start reported last
  std::string FLastingRefusal;  // LastingRefusal
  std::string FConsoleRefusal;  // why the last console window could not connect
  std::unique_ptr<QTimer> FReopenTmr;
};

}  // namespace tmx
