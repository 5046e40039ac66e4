// The product's back end: each browser is a Qt WebEngine view inside the host window the program gave
// (cef_window_info_t::parent_window, a QWidget*), or a top-level window without one. The engine's UI
// thread is the Qt GUI thread. Chromium runs without sandbox and GPU, so it works as root and with
// the offscreen platform.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QApplication>
#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPageLayout>
#include <QPageSize>
#include <QInputMethodEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTextCharFormat>
#include <QThread>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QSslCertificate>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <tuple>
#include <thread>
#include <utility>

#include "platform/engine/EngineBrowser.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/engine/EngineHandlers.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineCertificate.h"
#include "platform/engine/EnginePdf.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/qt/QtCookies.h"
#include "platform/engine/qt/QtEnvironment.h"
#include "platform/engine/qt/QtSupport.h"
#include "platform/engine/qt/QtUrlRequest.h"
#include "platform/engine/qt/QtWindowless.h"
#include "platform/engine/EngineValues.h"
#include "platform/engine/QtInput.h"
#include "platform/engine/QtUiBackend.h"
#include "platform/process/BrowserProcesses.h"

namespace tmx::engine {

namespace {

// The widget behind a handle, when the handle is one of the application's widgets.
QWidget* WidgetOf(cef_window_handle_t handle) {
  if (!handle) return nullptr;
  auto* candidate = reinterpret_cast<QWidget*>(handle);
  const auto widgets = QApplication::allWidgets();
  return widgets.contains(candidate) ? candidate : nullptr;
}

cef_log_severity_t SeverityOf(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
  switch (level) {
    case QWebEnginePage::WarningMessageLevel:
      return LOGSEVERITY_WARNING;
    case QWebEnginePage::ErrorMessageLevel:
      return LOGSEVERITY_ERROR;
    default:
      return LOGSEVERITY_INFO;
  }
}

cef_window_open_disposition_t DispositionOf(QWebEngineNewWindowRequest::DestinationType type) {
  switch (type) {
    case QWebEngineNewWindowRequest::InNewTab:
      return WOD_NEW_FOREGROUND_TAB;
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
      return WOD_NEW_BACKGROUND_TAB;
    case QWebEngineNewWindowRequest::InNewDialog:
      return WOD_NEW_POPUP;
    default:
      return WOD_NEW_WINDOW;
  }
}

// The engine's zoom level is the logarithm of the zoom factor to base 1.2.
double ZoomFactorOf(double level) {
  return std::clamp(std::pow(1.2, level), 0.25, 5.0);
}

using DialogResult = std::pair<bool, std::u16string>;
using FilesResult = std::pair<bool, std::vector<std::u16string>>;

cef_file_dialog_mode_t FileModeOf(QWebEnginePage::FileSelectionMode mode) {
  switch (mode) {
    case QWebEnginePage::FileSelectOpenMultiple:
      return FILE_DIALOG_OPEN_MULTIPLE;
    case QWebEnginePage::FileSelectUploadFolder:
      return FILE_DIALOG_OPEN_FOLDER;
    case QWebEnginePage::FileSelectSave:
      return FILE_DIALOG_SAVE;
    default:
      return FILE_DIALOG_OPEN;
  }
}

class EnginePage : public QWebEnginePage {
 public:
  EnginePage(QWebEngineProfile* profile, QObject* parent, std::weak_ptr<BrowserState> state)
      : QWebEnginePage(profile, parent), state_(std::move(state)) {}

  // Marks one of the page's callbacks (program code the engine calls from inside its own work) as
  // running. The program may close its browser from inside one, in a wait that keeps events flowing;
  // the engine goes on using the page's objects once the callback returns, so the page must outlive
  // its view until the outermost callback has ended (see KeepWhileRunning).
  class Running {
   public:
    explicit Running(QObject* page) : page_(dynamic_cast<EnginePage*>(page)) {
      if (page_) ++page_->running_;
    }
    ~Running() {
      if (page_ && --page_->running_ == 0 && page_->released_) page_->deleteLater();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    QPointer<EnginePage> page_;
  };

  // Its view (its parent) is being deleted. A page inside one of its callbacks leaves the view and is
  // deleted once that callback ends; any other goes with the view, as before.
  void KeepWhileRunning() {
    if (running_ == 0) return;
    released_ = true;
    setParent(nullptr);
  }

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    const Running running(this);
    if (auto s = state_.lock())
      events::ConsoleMessage(*s, SeverityOf(level), U16(message), U16(source), line);
  }

  // Page dialogs go to the program and never open a window (Qt's own would stop the page until a
  // person closes it).
  void javaScriptAlert(const QUrl& origin, const QString& message) override {
    AskDialog(JSDIALOGTYPE_ALERT, origin, message, QString());
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
    return AskDialog(JSDIALOGTYPE_CONFIRM, origin, message, QString()).first;
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                        QString* result) override {
    DialogResult answer = AskDialog(JSDIALOGTYPE_PROMPT, origin, message, default_value);
    if (answer.first && result) *result = QStr(answer.second);
    return answer.first;
  }

  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_mime_types) override {
    const Running running(this);
    auto s = state_.lock();
    if (!s) return {};
    std::vector<std::u16string> filters;
    for (const QString& type : accepted_mime_types) filters.push_back(U16(type));
    const std::u16string default_path = old_files.isEmpty() ? std::u16string() : U16(old_files.first());
    FilesResult answer = WaitForAnswer<FilesResult>(
        [&](std::function<void(FilesResult)> done) {
          events::FileDialog(*s, FileModeOf(mode), u"", default_path, filters,
                             [done](bool chosen, const std::vector<std::u16string>& paths) {
                               done({chosen, paths});
                             });
        },
        FilesResult{false, {}}, "file chooser");
    QStringList files;
    if (answer.first)
      for (const auto& path : answer.second) files << QStr(path);
    return files;
  }

  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
    const Running running(this);
    auto s = state_.lock();
    if (!s) return true;
    RequestData request;
    request.url = U16(url.toString());
    request.resource_type = is_main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME;
    request.transition = TransitionOf(type);
    return !events::BeforeBrowse(*s, request, type == NavigationTypeLinkClicked,
                                 type == NavigationTypeRedirect);
  }

 private:
  static cef_transition_type_t TransitionOf(NavigationType type) {
    switch (type) {
      case NavigationTypeLinkClicked:
        return TT_LINK;
      case NavigationTypeFormSubmitted:
        return TT_FORM_SUBMIT;
      case NavigationTypeBackForward:
        return static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG);
      case NavigationTypeReload:
        return TT_RELOAD;
      default:
        return TT_EXPLICIT;
    }
  }

  DialogResult AskDialog(cef_jsdialog_type_t type, const QUrl& origin, const QString& message,
                         const QString& default_value) {
    const Running running(this);
    auto s = state_.lock();
    if (!s) return {type == JSDIALOGTYPE_ALERT, u""};
    return WaitForAnswer<DialogResult>(
        [&](std::function<void(DialogResult)> done) {
          events::JsDialog(*s, type, U16(origin.toString()), U16(message), U16(default_value),
                           [done](bool ok, const std::u16string& input) {
                             done({ok, input});
                           });
        },
        DialogResult{false, u""}, "page dialog");
  }

  std::weak_ptr<BrowserState> state_;
  int running_ = 0;        // callbacks of this page now running
  bool released_ = false;  // its view has gone: deleted when the last callback ends
};

// Qt WebEngine reads the application proxy once per profile, when the profile first goes to the
// network; later changes do not reach it. A profile is marked when it first loads.
bool NetworkStarted(QWebEngineProfile* profile) {
  return profile->property("tmxNetworkStarted").toBool();
}
void MarkNetworkStarted(QWebEngineProfile* profile) {
  if (profile) profile->setProperty("tmxNetworkStarted", true);
}

// Every resource a page loads passes the request handler: Qt runs the interceptor on the GUI thread
// before the request is sent. Of the request's headers only those the engine itself sets are known.
// A program that answers later has this long; the load then goes on unchanged (logged).
constexpr int kResourceAnswerBoundMs = 10000;
class EngineInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  EngineInterceptor(QWebEngineProfile* profile, QObject* parent, std::weak_ptr<BrowserState> state)
      : QWebEngineUrlRequestInterceptor(parent), profile_(profile), state_(std::move(state)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const EnginePage::Running running(parent());
    MarkNetworkStarted(profile_);
    auto s = state_.lock();
    if (!s) return;
    RequestData request;
    request.url = U16(info.requestUrl().toString());
    request.method = U16(QString::fromLatin1(info.requestMethod()));
    request.first_party = U16(info.firstPartyUrl().toString());
    const int type = info.resourceType();
    request.resource_type =
        type <= RT_NAVIGATION_PRELOAD_SUB_FRAME ? static_cast<cef_resource_type_t>(type) : RT_SUB_RESOURCE;
    if (profile_) {
      request.headers.emplace_back(u"User-Agent", U16(profile_->httpUserAgent()));
      if (!profile_->httpAcceptLanguage().isEmpty())
        request.headers.emplace_back(u"Accept-Language", U16(profile_->httpAcceptLanguage()));
    }
    const RequestData before = request;
    const bool navigation = type == RT_MAIN_FRAME || type == RT_SUB_FRAME;
    // Qt wants the verdict before this returns. An answer the program gives later comes through
    // the event loop, which runs meanwhile (within a bound); the request waits, the window does not.
    // Nothing of this object is used after the wait: the page may have gone meanwhile.
    using Verdict = std::pair<bool, RequestData>;
    const std::u16string initiator = U16(info.initiator().toString());
    Verdict verdict = WaitForAnswer<Verdict>(
        [&](std::function<void(Verdict)> done) {
          events::BeforeResourceLoad(*s, before, navigation, false, initiator,
                                     [done](bool go_on, const RequestData& r) {
                                       done({go_on, r});
                                     });
        },
        Verdict{true, before}, "resource request", kResourceAnswerBoundMs);
    if (!verdict.first) {
      info.block(true);
      return;
    }
    request = std::move(verdict.second);
    if (request.url != before.url) info.redirect(QUrl(QStr(request.url)));
    if (!request.referrer_url.empty()) info.setHttpHeader("Referer", QStr(request.referrer_url).toUtf8());
    for (const auto& [name, value] : request.headers) {
      if (HeaderValue(before, name) != value || value.empty())
        info.setHttpHeader(QStr(name).toUtf8(), QStr(value).toUtf8());
    }
  }

 private:
  QPointer<QWebEngineProfile> profile_;
  std::weak_ptr<BrowserState> state_;
};

// The agent text of a plain Chromium of the same version on Linux; `product` in place of Chromium's
// own product token when given.
QString PlainChromiumAgent(const QString& product) {
  const QString chromium = QString::fromLatin1(qWebEngineChromiumVersion());
  const QString token = product.isEmpty() ? "Chrome/" + chromium.section('.', 0, 0) + ".0.0.0" : product;
  return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) " + token + " Safari/537.36";
}

// A certificate as the engine describes it.
std::vector<std::u16string> Texts(const QStringList& list) {
  std::vector<std::u16string> out;
  for (const QString& text : list) out.push_back(U16(text));
  return out;
}
PrincipalData PrincipalOf(const QSslCertificate& c, bool subject) {
  const auto info = [&](auto key) { return subject ? c.subjectInfo(key) : c.issuerInfo(key); };
  PrincipalData p;
  p.common_name = U16(info(QSslCertificate::CommonName).value(0));
  p.locality = U16(info(QSslCertificate::LocalityName).value(0));
  p.state_or_province = U16(info(QSslCertificate::StateOrProvinceName).value(0));
  p.country = U16(info(QSslCertificate::CountryName).value(0));
  p.street_addresses = Texts(info(QByteArray("street")));
  p.organizations = Texts(info(QSslCertificate::Organization));
  p.organization_units = Texts(info(QSslCertificate::OrganizationalUnitName));
  p.domain_components = Texts(info(QByteArray("DC")));
  return p;
}
std::shared_ptr<const CertificateData> CertificateDataOf(const QSslCertificate& c) {
  auto d = std::make_shared<CertificateData>();
  d->subject = PrincipalOf(c, true);
  d->issuer = PrincipalOf(c, false);
  d->serial_number = QByteArray::fromHex(c.serialNumber().replace(':', "")).toStdString();
  d->valid_start = BaseTimeOf(c.effectiveDate());
  d->valid_expiry = BaseTimeOf(c.expiryDate());
  d->der = c.toDer().toStdString();
  d->pem = c.toPem().toStdString();
  return d;
}

// The standard items of a context menu, by what was clicked.
std::shared_ptr<MenuData> StandardMenu(const ContextMenuData& data, bool can_go_back, bool can_go_forward) {
  auto menu = std::make_shared<MenuData>();
  auto add = [&](int id, const char16_t* label, bool enabled = true) {
    MenuItem item;
    item.command_id = id;
    item.label = label;
    item.enabled = enabled;
    menu->items.push_back(item);
  };
  auto separator = [&] {
    MenuItem item;
    item.command_id = -1;
    item.type = MENUITEMTYPE_SEPARATOR;
    menu->items.push_back(item);
  };
  if (data.editable) {
    add(MENU_ID_UNDO, u"&Undo", data.edit_flags & CM_EDITFLAG_CAN_UNDO);
    add(MENU_ID_REDO, u"&Redo", data.edit_flags & CM_EDITFLAG_CAN_REDO);
    separator();
    add(MENU_ID_CUT, u"Cu&t", data.edit_flags & CM_EDITFLAG_CAN_CUT);
    add(MENU_ID_COPY, u"&Copy", data.edit_flags & CM_EDITFLAG_CAN_COPY);
    add(MENU_ID_PASTE, u"&Paste", data.edit_flags & CM_EDITFLAG_CAN_PASTE);
    add(MENU_ID_DELETE, u"&Delete", data.edit_flags & CM_EDITFLAG_CAN_DELETE);
    separator();
    add(MENU_ID_SELECT_ALL, u"Select &all", data.edit_flags & CM_EDITFLAG_CAN_SELECT_ALL);
  } else if (!data.selection_text.empty()) {
    add(MENU_ID_COPY, u"&Copy");
  } else {
    add(MENU_ID_BACK, u"&Back", can_go_back);
    add(MENU_ID_FORWARD, u"&Forward", can_go_forward);
    add(MENU_ID_RELOAD, u"Re&load");
    separator();
    add(MENU_ID_VIEW_SOURCE, u"View s&ource");
  }
  return menu;
}

class QtBackend;

// The view of one browser: Qt WebEngine's view with the context menu going through the program.
class EngineView : public QWebEngineView {
 public:
  EngineView(QWidget* parent, std::weak_ptr<BrowserState> state)
      : QWebEngineView(parent), state_(std::move(state)) {}
  // The host window may take the view with it while the page is inside one of its own callbacks.
  // The page is looked up among the children: page() would make a new one for a view without.
  ~EngineView() override {
    const QObjectList kids = children();  // a page kept leaves the list
    for (QObject* child : kids)
      if (auto* p = dynamic_cast<EnginePage*>(child)) p->KeepWhileRunning();
  }

 protected:
  // The widget that receives the page's input is a child the view makes later: its keys and focus
  // are watched from here.
  bool event(QEvent* e) override {
    // The page's tooltip is set on the view (or its input widget, watched below).
    if (e->type() == QEvent::ToolTipChange) {
      if (auto s = state_.lock()) TooltipChanged(*s, toolTip());
    } else if (e->type() == QEvent::ToolTip && tooltip_taken_) {
      return true;  // the program shows the page's tooltip itself
    }
    if (e->type() == QEvent::ChildAdded) {
      if (QObject* child = static_cast<QChildEvent*>(e)->child(); child && child->isWidgetType())
        child->installEventFilter(this);
    }
    return QWebEngineView::event(e);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto s = state_.lock();
    if (s && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
      if (events::PreKeyEvent(*s, KeyEventOf(*static_cast<QKeyEvent*>(e)))) return true;
    } else if (s && e->type() == QEvent::FocusIn) {
      events::GotFocus(*s);
    } else if (s && e->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
      TooltipChanged(*s, static_cast<QWidget*>(watched)->toolTip());
    } else if (e->type() == QEvent::ToolTip && tooltip_taken_) {
      return true;  // the program shows the page's tooltip itself
    }
    return QWebEngineView::eventFilter(watched, e);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    auto s = state_.lock();
    QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!s || !request) return QWebEngineView::contextMenuEvent(event);
    ContextMenuData data;
    data.x = request->position().x();
    data.y = request->position().y();
    data.link_url = U16(request->linkUrl().toString());
    data.source_url = U16(request->mediaUrl().toString());
    data.page_url = U16(url().toString());
    data.frame_url = data.page_url;
    data.selection_text = U16(request->selectedText());
    data.media_type = static_cast<cef_context_menu_media_type_t>(request->mediaType());
    data.editable = request->isContentEditable();
    data.edit_flags =
        static_cast<cef_context_menu_edit_state_flags_t>(static_cast<int>(request->editFlags()));
    int flags = CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME;
    if (!data.link_url.empty()) flags |= CM_TYPEFLAG_LINK;
    if (data.media_type != CM_MEDIATYPE_NONE) flags |= CM_TYPEFLAG_MEDIA;
    if (!data.selection_text.empty()) flags |= CM_TYPEFLAG_SELECTION;
    if (data.editable) flags |= CM_TYPEFLAG_EDITABLE;
    data.type_flags = static_cast<cef_context_menu_type_flags_t>(flags);
    auto page_state = s->page();
    auto menu = StandardMenu(data, page_state.can_go_back, page_state.can_go_forward);
    QPoint where = event->globalPos();
    QPointer<QWidget> owner(this);
    bool handled = events::ContextMenu(
        s, data, menu, [owner, where](std::shared_ptr<MenuData> m, std::function<void(int)> chosen) {
          if (!owner) return chosen(-1);
          PopUpMenu(owner, where, m, std::move(chosen));
        });
    if (!handled) QWebEngineView::contextMenuEvent(event);
  }

 private:
  void TooltipChanged(BrowserState& s, const QString& text) {
    tooltip_taken_ = events::Tooltip(s, U16(text));
  }

  std::weak_ptr<BrowserState> state_;
  bool tooltip_taken_ = false;  // the program shows the current tooltip itself
};

// The page layout of the engine's PDF settings (EnginePdf.h).
QPageLayout PageLayoutOf(const cef_pdf_print_settings_t& s) {
  const PdfPage page = PdfPageOf(s);
  return QPageLayout(QPageSize(QSizeF(page.width_mm, page.height_mm), QPageSize::Millimeter),
                     page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(page.margin_left, page.margin_top, page.margin_right, page.margin_bottom),
                     QPageLayout::Point);
}

NavigationEntryData EntryOf(const QWebEngineHistoryItem& item) {
  NavigationEntryData e;
  e.url = U16(item.url().toString());
  e.display_url = U16(item.url().toDisplayString());
  e.original_url = U16(item.originalUrl().toString());
  e.title = U16(item.title());
  if (item.lastVisited().isValid()) e.completion_time = BaseTimeOf(item.lastVisited());
  return e;
}

// Prints in flight on a page, kept on the page itself so that they are still known after the
// browser object that asked for them is gone.
int PendingPrints(QWebEnginePage* page) {
  return page->property("tmxPendingPrints").toInt();
}

void AddPendingPrints(QWebEnginePage* page, int delta) {
  page->setProperty("tmxPendingPrints", PendingPrints(page) + delta);
}

// Deletes a closed browser's view once its page has finished printing, or after a minute.
void DeleteAfterPrints(QWebEngineView* view, QWebEnginePage* page) {
  QPointer<QWebEngineView> guard(view);
  // Each print's own connection (made first) has counted it finished by now.
  QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, view, [guard, page](const QString&, bool) {
    if (guard && PendingPrints(page) <= 0) guard->deleteLater();
  });
  QTimer::singleShot(60000, view, [guard] {
    if (guard) guard->deleteLater();
  });
}

void AskLogin(const std::weak_ptr<BrowserState>& weak, const QUrl& url, QAuthenticator* authenticator,
              bool proxy, const QString& proxy_host);

bool Refuse(std::string& error, const char* why) {
  error = why;
  return false;
}

// The engine's proxy preference as Qt's application proxy, which a profile reads when it first goes to
// the network (so it is set only for a context that has not loaded yet). Qt has one application proxy
// for the whole process: it holds for every context that starts after it was set. Carried: "direct",
// "system", and "fixed_servers" with one HTTP or SOCKS5 server; bypass lists, per-scheme servers,
// SOCKS4, detection and PAC scripts are refused.
bool ApplyProxy(const Node* value, std::string& error) {
  if (!value) {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return true;
  }
  if (value->type != VTYPE_DICTIONARY) return Refuse(error, "a dictionary is expected");
  const auto text = [value](const char16_t* key) {
    auto it = value->dict.find(key);
    return it != value->dict.end() && it->second && it->second->type == VTYPE_STRING ? QStr(it->second->s)
                                                                                     : QString();
  };
  const QString mode = text(u"mode");
  if (mode == "direct") {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return true;
  }
  if (mode == "system") {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return true;
  }
  if (mode != "fixed_servers") return Refuse(error, "this proxy mode is not carried by this engine");
  if (!text(u"bypass_list").isEmpty())
    return Refuse(error, "a proxy bypass list is not carried by this engine");
  QString server = text(u"server");
  QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
  if (server.contains('=') || server.contains(';'))
    return Refuse(error, "per-scheme proxy servers are not carried by this engine");
  if (server.startsWith("socks5://")) {
    type = QNetworkProxy::Socks5Proxy;
  } else if (server.contains("://") && !server.startsWith("http://")) {
    return Refuse(error, "only HTTP and SOCKS5 proxies are carried by this engine");
  }
  const QUrl url("proxy://" + server.section("://", -1));
  if (url.host().isEmpty() || url.port() <= 0) return Refuse(error, "the proxy server is not host:port");
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  QNetworkProxy::setApplicationProxy(QNetworkProxy(type, url.host(), static_cast<quint16>(url.port())));
  return true;
}

class QtCore : public BrowserCore {
 public:
  QtCore(QtBackend& backend, const std::shared_ptr<BrowserState>& state, const cef_window_info_t& window);
  ~QtCore() override;

  std::shared_ptr<BrowserState> state() const { return state_.lock(); }

  QWebEnginePage* page() { return page_; }

  void LoadUrl(const std::u16string& url) override {
    if (!page_) return;
    MarkNetworkStarted(page_->profile());
    page_->load(QUrl::fromUserInput(QStr(url)));
  }
  void ExecuteJavaScript(const std::u16string& code, const std::u16string&, int) override {
    if (page_) page_->runJavaScript(QStr(code));
  }
  void GoBack() override { Trigger(QWebEnginePage::Back); }
  void GoForward() override { Trigger(QWebEnginePage::Forward); }
  void Reload(bool ignore_cache) override {
    Trigger(ignore_cache ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
  }
  void StopLoad() override { Trigger(QWebEnginePage::Stop); }
  void SetZoomLevel(double level) override {
    if (page_) page_->setZoomFactor(ZoomFactorOf(level));
  }
  void SetFocus(bool focus) override {
    if (!view_) return;
    focus ? view_->setFocus() : view_->clearFocus();
  }
  cef_window_handle_t WindowHandle() override { return reinterpret_cast<cef_window_handle_t>(view_.data()); }
  void Edit(EditCommand command) override {
    static const QWebEnginePage::WebAction kActions[] = {
        QWebEnginePage::Undo,  QWebEnginePage::Redo,     QWebEnginePage::Cut,      QWebEnginePage::Copy,
        QWebEnginePage::Paste, QWebEnginePage::Unselect, QWebEnginePage::SelectAll};
    if (command == EditCommand::kDelete) {
      if (page_) page_->runJavaScript("document.execCommand('delete')");
      return;
    }
    Trigger(kActions[static_cast<int>(command)]);
  }
  void ViewSource() override { Trigger(QWebEnginePage::ViewSource); }
  void GetSource(std::function<void(const std::u16string&)> done) override {
    if (!page_) return done(u"");
    page_->toHtml([done, page = page_](const QString& html) {
      const EnginePage::Running running(page.data());
      done(U16(html));
    });
  }
  void GetText(std::function<void(const std::u16string&)> done) override {
    if (!page_) return done(u"");
    page_->toPlainText([done, page = page_](const QString& text) {
      const EnginePage::Running running(page.data());
      done(U16(text));
    });
  }
  void StartDownload(const std::u16string& url) override {
    if (page_) page_->download(QUrl(QStr(url)));
  }
  void Find(const std::u16string& text, bool forward, bool match_case) override {
    if (!page_) return;
    finding_ = !text.empty();
    ++find_id_;
    QWebEnginePage::FindFlags flags;
    if (!forward) flags |= QWebEnginePage::FindBackward;
    if (match_case) flags |= QWebEnginePage::FindCaseSensitively;
    page_->findText(QStr(text), flags);
  }
  void StopFinding(bool) override {
    finding_ = false;
    if (page_) page_->findText(QString());
  }
  bool ShowDevTools(const cef_window_info_t& window) override;
  void CloseDevTools() override {
    if (page_) page_->setDevToolsPage(nullptr);
    if (dev_view_) dev_view_->deleteLater();
  }
  bool Windowless() const override { return windowless_; }
  // A windowless browser's frames and input (QtWindowless.h).
  void WasResized() override {
    if (windowless_view_) windowless_view_->WasResized();
  }
  void Invalidate() override {
    if (windowless_view_) windowless_view_->Invalidate();
  }
  void SendKey(const cef_key_event_t& event) override {
    if (windowless_view_) windowless_view_->SendKey(event);
  }
  void SendMouseClick(const cef_mouse_event_t& event, cef_mouse_button_type_t button, bool mouse_up,
                      int click_count) override {
    if (windowless_view_) windowless_view_->SendMouseClick(event, button, mouse_up, click_count);
  }
  void SendMouseMove(const cef_mouse_event_t& event, bool mouse_leave) override {
    if (windowless_view_) windowless_view_->SendMouseMove(event, mouse_leave);
  }
  void SendMouseWheel(const cef_mouse_event_t& event, int delta_x, int delta_y) override {
    if (windowless_view_) windowless_view_->SendMouseWheel(event, delta_x, delta_y);
  }
  void DragEnter(const DragContents& contents, const cef_mouse_event_t& event, uint32 allowed_ops) override {
    if (windowless_view_) windowless_view_->DragEnter(contents, event, allowed_ops);
  }
  void DragOver(const cef_mouse_event_t& event, uint32 allowed_ops) override {
    if (windowless_view_) windowless_view_->DragOver(event, allowed_ops);
  }
  void DragLeave() override {
    if (windowless_view_) windowless_view_->DragLeave();
  }
  void Drop(const cef_mouse_event_t& event) override {
    if (windowless_view_) windowless_view_->Drop(event);
  }
  void ImeSetComposition(const std::u16string& text, const std::vector<cef_composition_underline_t>& underlines,
                         cef_range_t replacement, cef_range_t selection) override {
    if (windowless_view_) windowless_view_->ImeSetComposition(text, underlines, replacement, selection);
  }
  void ImeCommitText(const std::u16string& text, cef_range_t replacement, int relative_cursor_pos) override {
    if (windowless_view_) windowless_view_->ImeCommitText(text, replacement, relative_cursor_pos);
  }
  void ImeFinishComposingText(bool keep_selection) override {
    if (windowless_view_) windowless_view_->ImeFinishComposingText(keep_selection);
  }
  void ImeCancelComposition() override {
    if (windowless_view_) windowless_view_->ImeCancelComposition();
  }
  // A hidden windowless view paints nothing; shown again, it paints the page as it is now.
  void WasHidden(bool hidden) override {
    if (view_) view_->setVisible(!hidden);
    if (!hidden && windowless_view_) windowless_view_->Invalidate();
  }
  void SetAudioMuted(bool mute) override {
    if (page_) page_->setAudioMuted(mute);
  }
  void PrintToPdf(const std::u16string& path, const cef_pdf_print_settings_t& settings,
                  std::function<void(bool)> done) override {
    if (!page_) return done(false);
    // One answer per request, matched by its file; a page that goes away drops the connection, and
    // with it `done`, whose owner then answers failure.
    const QString file = QStr(path);
    AddPendingPrints(page_, 1);
    auto connection = std::make_shared<QMetaObject::Connection>();
    QWebEnginePage* page = page_;
    *connection = QObject::connect(page_, &QWebEnginePage::pdfPrintingFinished, page_,
                                   [connection, file, done, page](const QString& finished, bool ok) {
                                     if (finished != file) return;
                                     const EnginePage::Running running(page);
                                     QObject::disconnect(*connection);
                                     AddPendingPrints(page, -1);
                                     done(ok);
                                   });
    page_->printToPdf(file, PageLayoutOf(settings));
  }
  NavigationHistory History() override {
    NavigationHistory h;
    if (!page_) return h;
    QWebEngineHistory* history = page_->history();
    for (const QWebEngineHistoryItem& item : history->items()) h.entries.push_back(EntryOf(item));
    h.current = h.entries.empty() ? -1 : history->currentItemIndex();
    return h;
  }

  void Destroy() override;

 private:
  void Trigger(QWebEnginePage::WebAction action) {
    if (page_) page_->triggerAction(action);
  }
  void Connect();
  // The slot runs as one of the page's callbacks (EnginePage::Running), in the browser's context.
  template <class Signal, class Slot>
  void ConnectPage(Signal signal, Slot slot) {
    QPointer<QWebEnginePage> page = page_;
    QObject::connect(page_, signal, context_.get(),
                     [page, slot = std::move(slot)](auto&&... args) mutable
                     -> decltype(std::declval<Slot&>()(std::forward<decltype(args)>(args)...)) {
                       const EnginePage::Running running(page.data());
                       return slot(std::forward<decltype(args)>(args)...);
                     });
  }
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnNewWindow(QWebEngineNewWindowRequest& request);
  void OnPermission(const QUrl& origin, QWebEnginePage::Feature feature);
  bool CanGoBack() const { return page_ && page_->action(QWebEnginePage::Back)->isEnabled(); }
  bool CanGoForward() const { return page_ && page_->action(QWebEnginePage::Forward)->isEnabled(); }

  QtBackend& backend_;
  std::weak_ptr<BrowserState> state_;
  QPointer<QWebEngineView> view_;
  QPointer<QWebEnginePage> page_;
  QPointer<QWebEngineView> dev_view_;
  bool windowless_ = false;
  std::unique_ptr<QtWindowlessView> windowless_view_;  // a windowless browser's frames and input
  bool finding_ = false;            // a find runs: its results go to the find handler
  int find_id_ = 0;                 // the identifier of the latest find
  // The context object of the page's and view's connections to this browser.
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

class QtBackend : public QtUiBackend {
 public:
  const char* Name() const override { return "qt"; }
  std::vector<std::string> ResourceFiles() const override {
    return {"qtwebengine_resources.pak", "qtwebengine_resources_100p.pak", "qtwebengine_resources_200p.pak",
            "qtwebengine_devtools_resources.pak"};
  }
  std::string LocalesFolder() const override { return "qtwebengine_locales"; }

  bool Start(const cef_settings_t& settings, int argc, char** argv) override {
    // A helper whose parent (a zygote) ends comes back to this process, where its end finds it.
    process::AdoptOrphans();
    PrepareChromiumEnvironment(settings);
    if (!EnsureApplication(argc, argv)) return false;
    QString cache = SettingText(settings.cache_path);
    if (cache.isEmpty()) cache = SettingText(settings.root_cache_path);
    profile_ = cache.isEmpty() ? new QWebEngineProfile() : new QWebEngineProfile(QStringLiteral("engine"));
    if (!cache.isEmpty()) {
      profile_->setPersistentStoragePath(cache);
      profile_->setCachePath(cache + "/Cache");
      profile_->setPersistentCookiesPolicy(settings.persist_session_cookies
                                               ? QWebEngineProfile::ForcePersistentCookies
                                               : QWebEngineProfile::AllowPersistentCookies);
    }
    // The settings' agent as given; otherwise a plain Chromium's, without Qt's own product token,
    // which web clients that check the browser refuse.
    QString agent = SettingText(settings.user_agent);
    profile_->setHttpUserAgent(agent.isEmpty() ? PlainChromiumAgent(SettingText(settings.user_agent_product))
                                               : agent);
    QString languages = SettingText(settings.accept_language_list);
    if (!languages.isEmpty()) profile_->setHttpAcceptLanguage(languages);
    cookies_.Attach(profile_->cookieStore(),
                    profile_->isOffTheRecord() ||
                        profile_->persistentCookiesPolicy() == QWebEngineProfile::NoPersistentCookies);
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested,
                     [this](QWebEngineDownloadRequest* request) { OnDownloadRequested(request); });
    return true;
  }

  // Qt WebEngine ends its pages' processes inside its library; its zygotes are ended here.
  void Stop(const std::function<void()>& while_waiting, Clock::time_point deadline) override {
    // Views deleted later, and views still waiting for a print, must go before their profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LetParkedPrintsFinish();
    parking_.reset();
    cookies_.Detach();
    delete profile_;
    profile_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EndZygotes(while_waiting, deadline);
    ReleaseApplication();
  }

  std::unique_ptr<BrowserCore> CreateCore(const std::shared_ptr<BrowserState>& state,
                                          const cef_window_info_t& window) override {
    if (!profile_) return nullptr;
    return std::make_unique<QtCore>(*this, state, window);
  }

  // Qt WebEngine's zygotes outlive its end: idle, they wait for a socket that only this process's
  // exit closes, and would be taken for helpers its end left behind. They hold nothing of the
  // profile: ended and reaped at once, with what else of its helpers is left once the others have
  // had their moment to end (a zygote's renderer comes to this process with its zygote's end).
  static void EndZygotes(const std::function<void()>& while_waiting, Clock::time_point deadline) {
    constexpr int kOthersEndMs = 1000, kGoneMs = 5000;
    process::BrowserProcesses helpers;
    const auto only_zygotes = [&helpers] {
      for (pid_t pid : helpers.Running())
        if (process::CommandLine(pid).find(" --type=zygote") == std::string::npos) return false;
      return true;
    };
    const auto grace = std::min(Clock::now() + std::chrono::milliseconds(kOthersEndMs), deadline);
    while (!only_zygotes() && std::chrono::steady_clock::now() < grace) {
      if (while_waiting) while_waiting();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto now = Clock::now();
    helpers.End(now, std::min(now + std::chrono::milliseconds(kGoneMs), deadline), while_waiting);
  }

  QWebEngineProfile* profile() { return profile_; }
  CookieBackend& Cookies() override { return cookies_; }
  std::unique_ptr<CookieBackend> NewCookieStore(const std::u16string& cache_path) override {
    if (!profile_) return nullptr;
    auto store = std::make_unique<OwnProfileCookies>(QStr(cache_path), *profile_);
    QObject::connect(store->profile(), &QWebEngineProfile::downloadRequested,
                     [this](QWebEngineDownloadRequest* request) { OnDownloadRequested(request); });
    return store;
  }

  bool CarriesUrlRequests() const override { return true; }
  std::unique_ptr<UrlFetch> StartUrlFetch(const RequestData& request, ContextStorage& storage,
                                          std::shared_ptr<UrlFetchEvents> events) override {
    QWebEngineProfile* profile = ProfileOf(storage);
    auto* cookies = dynamic_cast<QtCookies*>(storage.Cookies());
    if (!profile || !cookies) return nullptr;
    // The request goes to the network: the context's proxy is now fixed, as for a page's first load.
    MarkNetworkStarted(profile);
    return cookies->Fetcher().Start(request, std::move(events), profile->httpUserAgent(),
                                    profile->httpAcceptLanguage());
  }
  bool CarriesProcessMessages() const override { return true; }

  bool CarriesPreference(const std::u16string& name) const override {
    return name == u"proxy" || name == u"intl.accept_languages" ||
           name == u"webkit.webprefs.javascript_enabled" ||
           name == u"webkit.webprefs.loads_images_automatically";
  }
  bool ApplyPreference(ContextStorage& storage, const std::u16string& name, const Node* value,
                       std::string& error) override {
    if (!OnUiThread()) {
      error = "preferences are set on the engine's UI thread";
      return false;
    }
    QWebEngineProfile* profile = ProfileOf(storage);
    if (!profile) {
      error = "the engine has shut down";
      return false;
    }
    if (name == u"proxy") {
      if (NetworkStarted(profile))
        return Refuse(error, "the proxy of a request context is fixed once it has loaded a page");
      return ApplyProxy(value, error);
    }
    if (name == u"intl.accept_languages") {
      if (value && value->type != VTYPE_STRING) return Refuse(error, "a text of languages is expected");
      profile->setHttpAcceptLanguage(value ? QStr(value->s) : QString());
      return true;
    }
    if (value && value->type != VTYPE_BOOL) return Refuse(error, "a Boolean is expected");
    const auto attribute = name == u"webkit.webprefs.javascript_enabled"
                               ? QWebEngineSettings::JavascriptEnabled
                               : QWebEngineSettings::AutoLoadImages;
    if (value)
      profile->settings()->setAttribute(attribute, value->b);
    else
      profile->settings()->resetAttribute(attribute);
    return true;
  }

  // The profile of the browser's request context: its own one, or the engine's main profile.
  QWebEngineProfile* ProfileFor(const std::shared_ptr<BrowserState>& state) {
    if (state && state->context() && state->context()->storage) return ProfileOf(*state->context()->storage);
    return profile_;
  }
  QWebEngineProfile* ProfileOf(ContextStorage& storage) {
    if (auto* own = dynamic_cast<OwnProfileCookies*>(storage.Cookies())) return own->profile();
    return profile_;
  }
  void AddCore(QtCore* core) { cores_.push_back(core); }
  // A print still running when the engine stops is let finish, within a bound: its page deleted
  // mid-print brings the process down.
  void LetParkedPrintsFinish() {
    const auto printing = [this] {
      if (!parking_) return false;
      for (auto* view : parking_->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly))
        if (view->page() && PendingPrints(view->page()) > 0) return true;
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (printing() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // The hidden widget that holds closed browsers' views until their prints end.
  QWidget* Parking() {
    if (!parking_) parking_ = std::make_unique<QWidget>();
    return parking_.get();
  }
  void RemoveCore(QtCore* core) { std::erase(cores_, core); }

  // The browser whose page asked for a download.
  std::shared_ptr<BrowserState> StateOfPage(QWebEnginePage* page) {
    for (QtCore* core : cores_) {
      if (page && core->page() == page) return core->state();
    }
    return nullptr;
  }

 private:
  void OnDownloadRequested(QWebEngineDownloadRequest* request);

  QtCookies cookies_;
  std::vector<QtCore*> cores_;
  std::unique_ptr<QWidget> parking_;  // a member of the derived class: goes before the application
  QWebEngineProfile* profile_ = nullptr;
};

QtCore::~QtCore() {
  Destroy();
  backend_.RemoveCore(this);
}

void QtCore::Destroy() {
  if (dev_view_) delete dev_view_.data();
  // The page's and view's reports to the browser end here; prints in flight keep their own
  // connections and still report how they ended (the file is written after the browser closed).
  context_.reset();
  if (view_) {
    view_->hide();
    // Deleted from the event loop: the page may be inside one of its own signals right now.
    // A page that is still printing must outlive the print (the renderer aborts when its page
    // goes away mid-print), so its view waits for the last print, or for a bound, away from the
    // program's window: a window the program deletes meanwhile must not take the page with it.
    if (page_ && PendingPrints(page_) > 0) {
      view_->setParent(backend_.Parking());
      DeleteAfterPrints(view_, page_);
    } else {
      view_->deleteLater();
    }
  }
  view_ = nullptr;
  page_ = nullptr;
}

QtCore::QtCore(QtBackend& backend, const std::shared_ptr<BrowserState>& state,
               const cef_window_info_t& window)
    : backend_(backend), state_(state) {
  backend.AddCore(this);
  windowless_ = window.windowless_rendering_enabled != 0;
  QWidget* parent = windowless_ ? nullptr : WidgetOf(window.parent_window);
  view_ = new EngineView(parent, state);
  if (windowless_) view_->setAttribute(Qt::WA_DontShowOnScreen);
  QWebEngineProfile* profile = backend.ProfileFor(state);
  page_ = new EnginePage(profile, view_, state);
  view_->setPage(page_);
  page_->setUrlRequestInterceptor(new EngineInterceptor(profile, page_, state));
  if (windowless_) {
    const cef_rect_t rect = events::ViewRect(*state);
    view_->resize(rect.width, rect.height);
  } else if (window.bounds.width > 0 && window.bounds.height > 0) {
    view_->setGeometry(window.bounds.x, window.bounds.y, window.bounds.width, window.bounds.height);
  } else if (parent) {
    view_->setGeometry(parent->rect());
  } else {
    view_->resize(800, 600);
  }
  Connect();
  view_->show();
  if (windowless_) {
    windowless_view_ = std::make_unique<QtWindowlessView>(view_, state);
    windowless_view_->StartFrames(context_.get());
  }
}

void QtCore::Connect() {
  std::weak_ptr<BrowserState> weak = state_;
  ConnectPage(&QWebEnginePage::titleChanged, [weak](const QString& title) {
    if (auto s = weak.lock()) events::TitleChange(*s, U16(title));
  });
  ConnectPage(&QWebEnginePage::iconUrlChanged, [weak](const QUrl& url) {
    auto s = weak.lock();
    if (!s) return;
    std::vector<std::u16string> urls;
    if (!url.isEmpty()) urls.push_back(U16(url.toString()));
    events::FaviconUrlChange(*s, urls);
  });
  ConnectPage(&QWebEnginePage::urlChanged, [weak](const QUrl& url) {
    if (auto s = weak.lock()) events::AddressChange(*s, U16(url.toString()));
  });
  ConnectPage(&QWebEnginePage::loadProgress, [weak](int progress) {
    if (auto s = weak.lock()) events::LoadingProgress(*s, progress / 100.0);
  });
  ConnectPage(&QWebEnginePage::loadingChanged,
              [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
  ConnectPage(&QWebEnginePage::linkHovered, [weak](const QString& url) {
    if (auto s = weak.lock()) events::StatusMessage(*s, U16(url));
  });
  ConnectPage(&QWebEnginePage::fullScreenRequested, [weak](QWebEngineFullScreenRequest request) {
    request.accept();
    if (auto s = weak.lock()) events::FullscreenChange(*s, request.toggleOn());
  });
  ConnectPage(&QWebEnginePage::certificateError, [weak](const QWebEngineCertificateError& error) {
    auto s = weak.lock();
    if (!s) return;
    QWebEngineCertificateError pending = error;
    pending.defer();
    events::CertificateError(*s, static_cast<cef_errorcode_t>(error.type()), U16(error.url().toString()),
                             [pending](bool allow) mutable {
                               Runtime::Get().RunOnUi([pending, allow]() mutable {
                                 allow ? pending.acceptCertificate() : pending.rejectCertificate();
                               });
                             });
  });
  // A server asks for a client certificate: Qt's selection is kept until the program has chosen.
  ConnectPage(
      &QWebEnginePage::selectClientCertificate, [weak](QWebEngineClientCertificateSelection selection) {
        auto s = weak.lock();
        if (!s) return;
        const QList<QSslCertificate> offered = selection.certificates();
        std::vector<std::shared_ptr<const CertificateData>> certificates;
        for (const QSslCertificate& c : offered) certificates.push_back(CertificateDataOf(c));
        auto held = std::make_shared<QWebEngineClientCertificateSelection>(selection);
        const QUrl host = selection.host();
        events::SelectClientCertificate(*s, false, U16(host.host()), host.port(443), certificates,
                                        [held, offered](int index) {
                                          Runtime::Get().RunOnUi([held, offered, index] {
                                            index >= 0 ? held->select(offered[index]) : held->selectNone();
                                          });
                                        });
      });
  ConnectPage(&QWebEnginePage::authenticationRequired,
              [weak](const QUrl& url, QAuthenticator* authenticator) {
                AskLogin(weak, url, authenticator, false, QString());
              });
  ConnectPage(&QWebEnginePage::proxyAuthenticationRequired,
              [weak](const QUrl& url, QAuthenticator* authenticator, const QString& proxy_host) {
                AskLogin(weak, url, authenticator, true, proxy_host);
              });
  ConnectPage(
      &QWebEnginePage::quotaRequested, [weak](QWebEngineQuotaRequest request) {
        auto s = weak.lock();
        if (!s) return request.reject();
        events::QuotaRequest(
            *s, U16(request.origin().toString()), request.requestedSize(), [request](bool granted) mutable {
              Runtime::Get().RunOnUi(
                  [request, granted]() mutable { granted ? request.accept() : request.reject(); });
            });
      });
  ConnectPage(&QWebEnginePage::findTextFinished, [this](const QWebEngineFindTextResult& result) {
    auto s = state_.lock();
    if (!s || !finding_) return;
    events::FindResult(*s, find_id_, result.numberOfMatches(), result.activeMatch(), true);
  });
  ConnectPage(&QWebEnginePage::renderProcessTerminated,
              [weak](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                auto s = weak.lock();
                if (!s || status == QWebEnginePage::NormalTerminationStatus) return;
                events::RenderProcessTerminated(
                    *s, status == QWebEnginePage::CrashedTerminationStatus  ? TS_PROCESS_CRASHED
                        : status == QWebEnginePage::KilledTerminationStatus ? TS_PROCESS_WAS_KILLED
                                                                            : TS_ABNORMAL_TERMINATION);
              });
  ConnectPage(&QWebEnginePage::featurePermissionRequested,
              [this](const QUrl& origin, QWebEnginePage::Feature feature) { OnPermission(origin, feature); });
  ConnectPage(&QWebEnginePage::newWindowRequested,
              [this](QWebEngineNewWindowRequest& request) { OnNewWindow(request); });
  ConnectPage(&QWebEnginePage::windowCloseRequested, [weak] {
    // The page asked to close itself (window.close()): the engine's usual order follows.
    if (auto s = weak.lock())
      Runtime::Get().Post(
          TID_UI, [s] { RequestClose(s, false); }, 0);
  });
  QObject::connect(view_, &QObject::destroyed, context_.get(), [weak] {
    // The host window took the view with it.
    Runtime::Get().Post(
        TID_UI,
        [weak] {
          if (auto s = weak.lock()) WindowDestroyed(s);
        },
        0);
  });
}

// A login a server or proxy asks for goes to the request handler; Qt wants the credentials before the
// signal returns, so the program's answer is awaited as a page dialog's is. No answer cancels the login.
void AskLogin(const std::weak_ptr<BrowserState>& weak, const QUrl& url, QAuthenticator* authenticator,
              bool proxy, const QString& proxy_host) {
  auto s = weak.lock();
  if (!s || !authenticator) return;
  AuthChallenge challenge;
  challenge.is_proxy = proxy;
  challenge.origin_url = U16(url.toString());
  challenge.realm = U16(authenticator->realm());
  if (proxy) {
    const QNetworkProxy application = QNetworkProxy::applicationProxy();
    challenge.host = U16(proxy_host);
    challenge.port = application.hostName() == proxy_host ? application.port() : 0;
  } else {
    challenge.host = U16(url.host());
    challenge.port = url.port(url.scheme() == "https" ? 443 : 80);
  }
  using Login = std::tuple<bool, std::u16string, std::u16string>;
  const Login login = WaitForAnswer<Login>(
      [&](std::function<void(Login)> done) {
        events::AuthCredentials(
            *s, challenge, [done](bool given, const std::u16string& user, const std::u16string& password) {
              done({given, user, password});
            });
      },
      Login{false, u"", u""}, proxy ? "proxy login" : "login");
  if (!std::get<0>(login)) {
    *authenticator = QAuthenticator();  // a null authenticator cancels the request
    return;
  }
  authenticator->setUser(QStr(std::get<1>(login)));
  authenticator->setPassword(QStr(std::get<2>(login)));
}

// Media devices go to the permission handler's media request, the other features to its prompt.
void QtCore::OnPermission(const QUrl& origin, QWebEnginePage::Feature feature) {
  auto s = state_.lock();
  if (!s) return;
  QPointer<QWebEnginePage> page = page_;
  auto answer = [page, origin, feature](bool granted) {
    Runtime::Get().RunOnUi([page, origin, feature, granted] {
      if (page)
        page->setFeaturePermission(
            origin, feature,
            granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
    });
  };
  const std::u16string from = U16(origin.toString());
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return events::MediaAccess(*s, from, CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE, answer);
    case QWebEnginePage::MediaVideoCapture:
      return events::MediaAccess(*s, from, CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE, answer);
    case QWebEnginePage::MediaAudioVideoCapture:
      return events::MediaAccess(
          *s, from, CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE,
          answer);
    case QWebEnginePage::DesktopVideoCapture:
      return events::MediaAccess(*s, from, CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE, answer);
    case QWebEnginePage::DesktopAudioVideoCapture:
      return events::MediaAccess(
          *s, from, CEF_MEDIA_PERMISSION_DESKTOP_AUDIO_CAPTURE | CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE,
          answer);
    case QWebEnginePage::Notifications:
      return events::PermissionPrompt(*s, from, CEF_PERMISSION_TYPE_NOTIFICATIONS, answer);
    case QWebEnginePage::Geolocation:
      return events::PermissionPrompt(*s, from, CEF_PERMISSION_TYPE_GEOLOCATION, answer);
    default:
      return events::PermissionPrompt(*s, from, CEF_PERMISSION_TYPE_NONE, answer);
  }
}

void QtCore::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  auto s = state_.lock();
  if (!s) return;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      events::LoadingStateChange(*s, true, CanGoBack(), CanGoForward());
      events::LoadStart(*s, TT_EXPLICIT);
      break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      events::LoadEnd(*s, 200);
      events::LoadingStateChange(*s, false, CanGoBack(), CanGoForward());
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        events::LoadEnd(*s, info.errorCode());
      } else {
        int code = info.errorCode();
        events::LoadError(*s, static_cast<cef_errorcode_t>(code < 0 ? code : ERR_FAILED),
                          U16(info.errorString()), U16(info.url().toString()));
      }
      events::LoadingStateChange(*s, false, CanGoBack(), CanGoForward());
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      events::LoadError(*s, ERR_ABORTED, u"net::ERR_ABORTED", U16(info.url().toString()));
      events::LoadingStateChange(*s, false, CanGoBack(), CanGoForward());
      break;
  }
}

void QtCore::OnNewWindow(QWebEngineNewWindowRequest& request) {
  auto opener = state_.lock();
  if (!opener) return;
  cef_window_info_t window{};
  cef_popup_features_t features{};
  QRect geometry = request.requestedGeometry();
  if (geometry.isValid()) {
    features.x = geometry.x();
    features.xSet = 1;
    features.y = geometry.y();
    features.ySet = 1;
    features.width = geometry.width();
    features.widthSet = 1;
    features.height = geometry.height();
    features.heightSet = 1;
    window.bounds = {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
  }
  cef_client_t* client = Share(opener->client());
  bool allowed = events::BeforePopup(*opener, U16(request.requestedUrl().toString()), u"",
                                     DispositionOf(request.destination()), request.isUserInitiated(),
                                     features, window, &client);
  if (!allowed) {
    ReleaseStruct(client);
    return;  // a request left unanswered opens nothing
  }
  QWebEnginePage* popup_page = nullptr;
  auto popup =
      CreateBrowserOnUi(window, client, u"", true, WindowHandle(), opener->context(),
                        [&](const std::shared_ptr<BrowserState>& st) -> std::unique_ptr<BrowserCore> {
                          auto core = std::make_unique<QtCore>(backend_, st, window);
                          popup_page = core->page();
                          return core;
                        });
  if (popup && popup_page) request.openIn(popup_page);
}

bool QtCore::ShowDevTools(const cef_window_info_t& window) {
  if (!page_) return false;
  if (!dev_view_) {
    dev_view_ = new QWebEngineView(WidgetOf(window.parent_window));
    dev_view_->setPage(new QWebEnginePage(backend_.profile(), dev_view_));
    dev_view_->resize(800, 600);
    page_->setDevToolsPage(dev_view_->page());
  }
  dev_view_->show();
  return true;
}

DownloadData SnapshotOf(const QWebEngineDownloadRequest& r, int64_t start_time) {
  DownloadData d;
  d.id = r.id();
  d.url = U16(r.url().toString());
  d.original_url = d.url;
  d.suggested_file_name = U16(r.suggestedFileName());
  d.full_path = U16(QDir(r.downloadDirectory()).filePath(r.downloadFileName()));
  d.mime_type = U16(r.mimeType());
  d.total_bytes = r.totalBytes();
  d.received_bytes = r.receivedBytes();
  d.percent_complete = r.totalBytes() > 0 ? static_cast<int>(r.receivedBytes() * 100 / r.totalBytes()) : -1;
  d.start_time = start_time;
  auto state = r.state();
  d.in_progress = state == QWebEngineDownloadRequest::DownloadInProgress ||
                  state == QWebEngineDownloadRequest::DownloadRequested;
  d.complete = state == QWebEngineDownloadRequest::DownloadCompleted;
  d.canceled = state == QWebEngineDownloadRequest::DownloadCancelled ||
               state == QWebEngineDownloadRequest::DownloadInterrupted;
  if (r.isFinished()) d.end_time = cef_basetime_now().val;
  return d;
}

// A download goes ahead only when the program continues it while it is offered.
void QtBackend::OnDownloadRequested(QWebEngineDownloadRequest* request) {
  auto state = StateOfPage(request->page());
  if (!state || !events::CanDownload(*state, U16(request->url().toString()), u"GET")) {
    request->cancel();
    return;
  }
  int64_t start_time = cef_basetime_now().val;
  QPointer<QWebEngineDownloadRequest> guarded(request);
  std::u16string path;
  if (!events::BeforeDownload(*state, SnapshotOf(*request, start_time), path) || !guarded ||
      guarded->state() != QWebEngineDownloadRequest::DownloadRequested) {
    if (guarded) request->cancel();
    return;
  }
  if (!path.empty()) {
    QFileInfo target(QStr(path));
    if (target.isDir()) {
      request->setDownloadDirectory(target.absoluteFilePath());
    } else {
      request->setDownloadDirectory(target.absolutePath());
      request->setDownloadFileName(target.fileName());
    }
  }
  std::weak_ptr<BrowserState> weak = state;
  auto report = [weak, guarded, start_time] {
    auto s = weak.lock();
    if (!s || !guarded) return;
    DownloadControls controls;
    controls.cancel = [guarded] {
      Runtime::Get().RunOnUi([guarded] {
        if (guarded) guarded->cancel();
      });
    };
    controls.pause = [guarded] {
      Runtime::Get().RunOnUi([guarded] {
        if (guarded) guarded->pause();
      });
    };
    controls.resume = [guarded] {
      Runtime::Get().RunOnUi([guarded] {
        if (guarded) guarded->resume();
      });
    };
    events::DownloadUpdated(*s, SnapshotOf(*guarded, start_time), std::move(controls));
  };
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, report);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, report);
  request->accept();
}

}  // namespace

std::unique_ptr<Backend> MakeQtBackend() {
  return std::make_unique<QtBackend>();
}

}  // namespace tmx::engine

// The fake's script controls do nothing in this build.
extern "C" {
CEF_EXPORT void tmx_fake_add_page(const char*, const char*, const char* const*, size_t) {}
CEF_EXPORT int tmx_fake_emit_console(int, int, const char*, const char*, int) {
  return 0;
}
CEF_EXPORT int tmx_fake_emit_title(int, const char*) {
  return 0;
}
CEF_EXPORT int tmx_fake_destroy_window(int) {
  return 0;
}
CEF_EXPORT int tmx_fake_context_menu(int, int) {
  return -2;
}
CEF_EXPORT int tmx_fake_download(int, const char*, const char*) {
  return 0;
}
CEF_EXPORT size_t tmx_fake_executed_script_count(void) {
  return 0;
}
CEF_EXPORT size_t tmx_fake_script_runs(const char*) {
  return 0;
}
CEF_EXPORT int tmx_fake_js_dialog(int, int, const char*, const char*, char*, size_t) {
  return 0;
}
CEF_EXPORT int tmx_fake_resource_request(int, const char*, int, const char* const*, size_t, char*, size_t) {
  return 0;
}
CEF_EXPORT int tmx_fake_file_dialog(int, int, const char*, char*, size_t) {
  return 0;
}
CEF_EXPORT int tmx_fake_permission(int, const char*, uint32, int) {
  return 0;
}
CEF_EXPORT int tmx_fake_certificate_error(int, int, const char*) {
  return 0;
}
CEF_EXPORT int tmx_fake_key_event(int, int, uint32) {
  return 0;
}
CEF_EXPORT int tmx_fake_terminate_renderer(int, int) {
  return 0;
}
}
