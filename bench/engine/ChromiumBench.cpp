// The engine library's back end over Debian's Chromium, measured against a raw probe of the same
// browser in the same run: the probe starts chromium itself with the back end's flags and speaks the
// DevTools protocol on its fd 3 and 4 directly, with nothing in between. Both sides, one after the
// other (never at once, so that neither takes the other's processors):
//   start      a page ready (its first console line seen) after the browser starts
//   inject     a 567 KB script run in the page (until its console line is seen), median of 5
//   console    100,000 console lines, their rate and how many were lost; the probe also through a
//              binding (the page calls a function whose calls come as protocol events)
//   frames     screencast frames per second of an animated page (the engine's windowless browser
//              paints them into its render handler; the probe decodes them), and the median latency
//              from a change of the page to the frame that shows it, of 30
//   recovery   the page ready again after its renderer was killed
//   memory     the whole browser's proportional resident memory (every process of it), page loaded
// printing each figure and the engine's ratio to the probe (time: engine/probe, lower is better;
// rates: engine/probe, higher is better). Offscreen; needs /usr/lib/chromium/chromium.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/capi/EngineCApi.h"
#include "platform/engine/capi/EngineHandlerObjects.h"

// POSIX leaves this declaration to the program; it hands this process's environment on to the
// spawned browser.
extern char** environ;

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Used to start the probe's browser and also to recognise the engine's one by the beginning of its
// command line.
constexpr const char* kProgram = "/usr/lib/chromium/chromium";
constexpr int kConsoleLines = 100000;
constexpr int kWidth = 800, kHeight = 600;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Takes its own copy, since it sorts. With an even count it returns the upper of the two middle
// values: of 30 latencies the one at index 15, the 16th smallest.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The figures of each run, by benchmark name and counter, for the closing ratios.
std::map<std::string, std::map<std::string, double>> Figures;
// Set by the wrapper in Register just before the benchmark function is entered; Keep files its
// figures under this name.
std::string Running;  // the benchmark that runs now

// A second value under the same name replaces the first, both in the library's report and in the
// closing table.
void Keep(benchmark::State& state, const std::string& name, double value) {
  state.counters[name] = value;
  Figures[Running][name] = value;
}

// ---- The browser's processes ----

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> out;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool numeric = false;
    const pid_t pid = entry.toInt(&numeric);
    if (!numeric) continue;
    QFile stat("/proc/" + entry + "/stat");
    // A process may end between the listing and this open, so a failure here just skips it.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLatin1(stat.readAll());
    // The second field is the program name in brackets, which may itself hold spaces or brackets,
    // so the split starts after the last ')'. From "42 (a b) S 7 ..." it leaves "S", "7", ..., and
    // index 1 is the parent.
    const QStringList rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[1].toInt() == parent) out.push_back(pid);
  }
  return out;
}

// The list grows while it is walked, which reaches children of children at any depth. It goes by
// index because push_back may move the elements. Each process costs one pass over /proc.
std::vector<pid_t> TreeOf(pid_t root) {
  std::vector<pid_t> tree{root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (pid_t child : ChildrenOf(tree[i])) tree.push_back(child);
  return tree;
}

// The kernel separates the arguments with zero bytes; they become spaces so that callers can
// search the line as plain text. A process that has gone gives an empty string.
std::string CommandLineOf(pid_t pid) {
  QFile file("/proc/" + QString::number(pid) + "/cmdline");
  return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ').toStdString() : std::string();
}

// The proportional resident memory of the browser's processes, in MB: shared pages counted once.
double TreeMegabytes(pid_t root) {
  // PSS charges each process its share of a shared page: 4 kB mapped by four processes adds 1 kB
  // to each, so the sum over the tree does not count it four times.
  double kb = 0;
  for (pid_t pid : TreeOf(root)) {
    QFile file("/proc/" + QString::number(pid) + "/smaps_rollup");
    if (!file.open(QIODevice::ReadOnly)) continue;
    // The colon in the prefix keeps out the detail lines such as "Pss_Anon:". From "Pss:    1234
    // kB" the number 1234 is taken.
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.startsWith("Pss:")) kb += line.mid(4).trimmed().split(' ').front().toDouble();
  }
  return kb / 1024.0;
}

// Searches the whole tree, not just direct children, because Chromium may start its renderers from
// a helper process. All renderers found are killed, without a chance to clean up.
void KillRenderers(pid_t browser) {
  for (pid_t pid : TreeOf(browser))
    if (CommandLineOf(pid).find("--type=renderer") != std::string::npos) ::kill(pid, SIGKILL);
}

// The child browser the engine started (a child of this process).
pid_t EngineBrowserPid() {
  // rfind with position 0 is a "starts with" test. The probe's browser is also a child of this
  // process with the same path, so it must have been stopped before this is called.
  for (pid_t pid : ChildrenOf(::getpid()))
    if (CommandLineOf(pid).rfind(kProgram, 0) == 0) return pid;
  return -1;
}

// Handles the Qt events that are pending, for about 5 ms at most, and returns at once when there
// are none.
void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps until `done` holds; false after a minute.
bool PumpUntil(const std::function<bool()>& done) {
  const auto start = Clock::now();
  // The condition is tested before the first pump, so one that already holds costs no waiting.
  while (!done()) {
    if (Seconds(start) > 60) return false;
    Pump();
  }
  return true;
}

// ---- The pages ----

struct Pages {
  // The folder and the page in it are deleted with this object, so it has to outlive both
  // browsers' use of ready_url.
  QTemporaryDir folder;
  std::string ready_url, big_script, console_script, binding_script;

  Pages() {
    QFile page(folder.filePath("page.html"));
    page.open(QIODevice::WriteOnly);
    page.write(
        "<!DOCTYPE html><html><body style='margin:0;background:rgb(0,0,0)'>"
        "<script>console.log('ready')</script></body></html>");
    // Closing writes the buffered text out, so the browser finds the whole page on disk.
    page.close();
    ready_url = "file://" + page.fileName().toStdString();
    // The string is 567 * 1024 = 580,608 characters long, and the line logged is "injected
    // 580608"; the benchmarks look only at its first word. A var may be declared again, so the
    // script can run repeatedly in one page.
    big_script = "var big = '" + std::string(567 * 1024, 'x') + "'; console.log('injected ' + big.length);";
    console_script = "for (let i = 0; i < " + std::to_string(kConsoleLines) +
                     "; ++i) console.log('line ' + i); console.log('done');";
    // The function __benchLine exists in the page only after ProbeLines has added the binding.
    binding_script = "for (let i = 0; i < " + std::to_string(kConsoleLines) +
                     "; ++i) __benchLine('line ' + i); __benchLine('done');";
  }
};

// An animation that repaints the page every frame; the page's colour is set once it stops.
constexpr const char* kAnimate =
    "window.__animate = true; (function step(t) { if (!window.__animate) return;"
    "document.body.style.background = 'rgb(' + (Math.floor(t) % 256) + ',0,0)'; requestAnimationFrame(step);"
    "})(0);";
// The flag is cleared first, so the animation step still pending returns without painting over the
// new colour. Colour(37) sets rgb(37,200,0).
std::string Colour(int red) {
  return "window.__animate = false; document.body.style.background = 'rgb(" + std::to_string(red) +
         ",200,0)';";
}

// Points to a local of main, as do ProbeProfile, EngineCache and TheClient, so it is valid only
// while main runs.
Pages* ThePages = nullptr;

// ---- The raw probe: chromium on a pipe, nothing in between ----

class RawProbe {
 public:
  bool Start(const std::string& profile) {
    int commands[2], replies[2];
    // Close-on-exec keeps the four original descriptors out of the browser; the copies made by
    // dup2 below do not carry the flag and survive.
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = {kProgram,
                                     "--headless=new",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + profile,
                                     "--user-agent=" + Agent(),
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-sync",
                                     "--mute-audio",
                                     "--hide-scrollbars"};
    // Chromium refuses to start as root with its sandbox on.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes answers
    // and events to 4.
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, replies[1], 4);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns the error number itself, with 0 for success.
    const int rc = ::posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ);
    // The child's pipe ends are closed here as well. If replies[1] stayed open in this process,
    // Read would never see the end of the pipe after the browser has gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(replies[1]);
    out_ = commands[1];
    in_ = replies[0];
    return rc == 0;
  }

  // Killing is followed by waitpid so that no zombie stays behind. The fields go back to -1, which
  // makes a second call do nothing.
  void Stop() {
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
    out_ = in_ = -1;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // Sends a call and reads until its answer, handing every event on the way to `on_event`.
  Json Call(const std::string& method, Json params, const std::string& session = {}) {
    const int id = Send(method, std::move(params), session);
    // Messages before the answer are events or answers to earlier Send calls. Event passes on the
    // former and drops the latter, since they carry no method.
    while (true) {
      Json message = Read();
      // The pipe has ended. Callers get an empty object, so their lookups fall back to the
      // defaults; an answer without a "result" ends the same way.
      if (message.is_null()) return Json::object();
      if (message.value("id", 0) == id) return message.value("result", Json::object());
      Event(message);
    }
  }
  // Returns without waiting for the answer, which lets an event handler call it while a read is
  // going on.
  int Send(const std::string& method, Json params, const std::string& session = {}) {
    const int id = next_id_++;
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    // Each message on the pipe ends with a zero byte; the appended character counts in size() and
    // is written along.
    const std::string text = message.dump() + '\0';
    // A write may take only part of the text, so the loop goes on from where the last one stopped.
    // The big script is larger than a usual pipe buffer and needs this.
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out_, text.data() + done, text.size() - done);
      if (n <= 0) return id;
      done += static_cast<size_t>(n);
    }
    return id;
  }
  // Reads events until `done` holds (or the browser goes).
  void ReadUntil(const std::function<bool()>& done) {
    // The condition is looked at only between messages, and Read blocks. A time limit in it is
    // therefore noticed when the next message arrives, so the page must keep sending events.
    while (!done()) {
      Json message = Read();
      if (message.is_null()) return;
      Event(message);
    }
  }

  // The page: a target, its session, the domains the back end enables too.
  void OpenPage() {
    const std::string target = Call("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
    // With flatten, the page's messages travel on the same pipe and are told apart by the
    // sessionId that Send adds.
    session = Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}).value("sessionId", "");
    Call("Page.enable", Json::object(), session);
    // Must come before the navigation, as the console events that the benchmarks wait for are
    // reported through this domain.
    Call("Runtime.enable", Json::object(), session);
    // Brings the targetCrashed event on which BM_Probe_Recovery depends.
    Call("Inspector.enable", Json::object(), session);
  }

  pid_t pid() const { return pid_; }
  // The benchmarks' handlers refer to their own local variables, so each benchmark has to set a
  // new one before it reads again.
  std::function<void(const std::string& method, const Json& params)> on_event;
  std::string session;

 private:
  static std::string Agent() {
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" +
           std::to_string(cef_version_info(CEF_VERSION_INFO_CHROME_MAJOR)) + ".0.0.0 Safari/537.36";
  }
  // Only messages with a method are events; answers to calls nobody waits for end here.
  void Event(const Json& message) {
    if (on_event && message.contains("method"))
      on_event(message["method"], message.value("params", Json::object()));
  }
  // Returns the next whole message, or JSON null once the pipe has ended or failed. Text that does
  // not parse becomes an empty object instead, so that callers do not take it for the end.
  Json Read() {
    while (true) {
      // One read may bring several messages or only a piece of one. What follows the first zero
      // byte stays in buffer_ for the next call.
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        Json message = Json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        return message.is_discarded() ? Json::object() : message;
      }
      char chunk[1 << 16];
      const ssize_t n = ::read(in_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  // Starts at 1 because Call reads a missing id as 0, which must not match a real call.
  int next_id_ = 1;
  std::string buffer_;
};

// Created by BM_Probe_Start and used by the other probe benchmarks, so that one has to run first.
RawProbe* Probe = nullptr;
QTemporaryDir* ProbeProfile = nullptr;

// The text of a console event's first argument.
std::string FirstArgument(const Json& params) {
  // The bench's scripts log strings only; a value of another type would not convert to std::string
  // here. No arguments give an empty string.
  const Json args = params.value("args", Json::array());
  return args.empty() ? std::string() : args[0].value("value", std::string());
}

void BM_Probe_Start(benchmark::State& state) {
  for (auto _ : state) {
    // The clock starts before the process does, so launching the browser and opening the page are
    // part of the figure.
    const auto start = Clock::now();
    Probe = new RawProbe;
    if (!Probe->Start(ProbeProfile->path().toStdString()))
      return state.SkipWithError("cannot start chromium");
    Probe->OpenPage();
    bool ready = false;
    Probe->on_event = [&](const std::string& method, const Json& params) {
      ready = ready || (method == "Runtime.consoleAPICalled" && FirstArgument(params) == "ready");
    };
    // Sent without waiting for its answer, since the page's "ready" line alone ends the
    // measurement.
    Probe->Send("Page.navigate", {{"url", ThePages->ready_url}}, Probe->session);
    Probe->ReadUntil([&] { return ready; });
    // The benchmarks are registered with manual time, so each iteration has to report its own.
    state.SetIterationTime(Seconds(start));
    Keep(state, "s", Seconds(start));
  }
}

void BM_Probe_Inject(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      bool seen = false;
      Probe->on_event = [&](const std::string& method, const Json& params) {
        seen =
            seen || (method == "Runtime.consoleAPICalled" && FirstArgument(params).rfind("injected", 0) == 0);
      };
      // The time covers encoding the script, sending it through the pipe, running it and the
      // console event's way back.
      const auto start = Clock::now();
      Probe->Send("Runtime.evaluate", {{"expression", ThePages->big_script}}, Probe->session);
      Probe->ReadUntil([&] { return seen; });
      times.push_back(Seconds(start));
    }
    state.SetIterationTime(Median(times));
  }
  Keep(state, "median_s", Median(times));
}

// Counts the lines of the console script (or the binding script) until 'done'.
void ProbeLines(benchmark::State& state, bool binding) {
  for (auto _ : state) {
    int lines = 0;
    bool done = false;
    // Binding calls carry the page's string in "payload", console events in their first argument;
    // events of the other kind are ignored.
    const char* kind = binding ? "Runtime.bindingCalled" : "Runtime.consoleAPICalled";
    Probe->on_event = [&](const std::string& method, const Json& params) {
      if (method != kind) return;
      const std::string text = binding ? params.value("payload", std::string()) : FirstArgument(params);
      if (text == "done")
        done = true;
      else if (text.rfind("line ", 0) == 0)
        ++lines;
    };
    // Waits for the answer, so the function is there before the script calls it, and the set-up
    // stays out of the time.
    if (binding) Probe->Call("Runtime.addBinding", {{"name", "__benchLine"}}, Probe->session);
    const auto start = Clock::now();
    Probe->Send("Runtime.evaluate",
                {{"expression", binding ? ThePages->binding_script : ThePages->console_script}},
                Probe->session);
    Probe->ReadUntil([&] { return done; });
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    Keep(state, "lines/s", lines / seconds);
    // With 99,990 lines seen before "done", this gives 10.
    Keep(state, "lost", kConsoleLines - lines);
  }
}
void BM_Probe_Console(benchmark::State& state) {
  ProbeLines(state, false);
}
void BM_Probe_Binding(benchmark::State& state) {
  ProbeLines(state, true);
}

void BM_Probe_Frames(benchmark::State& state) {
  for (auto _ : state) {
    QImage last;
    int frames = 0;
    Probe->on_event = [&](const std::string& method, const Json& params) {
      if (method != "Page.screencastFrame") return;
      ++frames;
      // The browser holds back further frames until earlier ones are acknowledged, so without this
      // the stream would stall. This sessionId is a number that came with the frame, not the
      // page's session string.
      Probe->Send("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}}, Probe->session);
      // Decoding each PNG takes place inside the measured time. The last image is kept for the
      // latency test's pixel check.
      last = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(params.value("data", ""))));
    };
    // Gives the page the same 800 by 600 that the engine's client reports as its view.
    Probe->Call("Emulation.setDeviceMetricsOverride",
                {{"width", kWidth}, {"height", kHeight}, {"deviceScaleFactor", 1}, {"mobile", false}},
                Probe->session);
    Probe->Call("Page.startScreencast", {{"format", "png"}, {"maxWidth", kWidth}, {"maxHeight", kHeight}},
                Probe->session);
    Probe->Call("Runtime.evaluate", {{"expression", kAnimate}}, Probe->session);
    // Frames that came while the screencast and the animation were being set up are not counted.
    frames = 0;
    const auto start = Clock::now();
    Probe->ReadUntil([&] { return Seconds(start) > 3; });
    // Divides by the time that really passed, which is a little over 3 seconds.
    const double fps = frames / Seconds(start);
    std::vector<double> latencies;
    for (int i = 1; i <= 30; ++i) {
      // Since 37 and 256 share no factor, the 30 reds all differ: 37, 74, 111, and for i = 7 it
      // wraps to 3. The frame of the previous step thus cannot end the wait.
      const int red = (i * 37) % 256;
      const auto changed = Clock::now();
      Probe->Send("Runtime.evaluate", {{"expression", Colour(red)}}, Probe->session);
      // PNG is lossless, so the pixel can be compared exactly.
      Probe->ReadUntil([&] { return !last.isNull() && last.pixelColor(10, 10).red() == red; });
      latencies.push_back(Seconds(changed) * 1000);
    }
    Probe->Call("Page.stopScreencast", Json::object(), Probe->session);
    state.SetIterationTime(3);
    Keep(state, "frames/s", fps);
    Keep(state, "median_ms", Median(latencies));
  }
}

void BM_Probe_Recovery(benchmark::State& state) {
  for (auto _ : state) {
    bool crashed = false, ready = false;
    Probe->on_event = [&](const std::string& method, const Json& params) {
      if (method == "Inspector.targetCrashed") crashed = true;
      if (method == "Runtime.consoleAPICalled" && FirstArgument(params) == "ready") ready = true;
    };
    const auto start = Clock::now();
    KillRenderers(Probe->pid());
    // Waits for the crash to be reported before navigating, so that the new page does not go to
    // the dying renderer.
    Probe->ReadUntil([&] { return crashed; });
    Probe->Send("Page.navigate", {{"url", ThePages->ready_url}}, Probe->session);
    Probe->ReadUntil([&] { return ready; });
    state.SetIterationTime(Seconds(start));
    Keep(state, "s", Seconds(start));
  }
}

void BM_Probe_Memory(benchmark::State& state) {
  for (auto _ : state) {
    // Manual time needs some value; the figure that matters here is the memory.
    state.SetIterationTime(0.001);
    Keep(state, "MB", TreeMegabytes(Probe->pid()));
  }
  // Ends the probe's browser, so that the engine's runs alone and EngineBrowserPid cannot pick the
  // wrong one.
  Probe->Stop();
}

// ---- The engine: the same through the engine's C API ----

// The bench's client, alive for the whole run: its structures count nothing.
struct EngineClient {
  cef_client_t client{};
  cef_display_handler_t display{};
  cef_life_span_handler_t life_span{};
  cef_request_handler_t request{};
  cef_render_handler_t render{};
  // Holds the reference received in on_after_created until BM_Engine_Memory releases it; null
  // before the browser exists.
  cef_browser_t* browser = nullptr;
  bool closed = false, crashed = false;
  std::function<void(const std::string&)> on_console;
  std::function<void(const unsigned char* bgra, int width, int height)> on_paint;

  EngineClient() {
    for (cef_base_ref_counted_t* base :
         {&client.base, &display.base, &life_span.base, &request.base, &render.base}) {
      // The object lives in main, so the engine's counting must never free it; add and release
      // change nothing.
      base->add_ref = [](cef_base_ref_counted_t*) {};
      base->release = [](cef_base_ref_counted_t*) -> int { return 1; };
      base->has_one_ref = [](cef_base_ref_counted_t*) -> int { return 0; };
      base->has_at_least_one_ref = [](cef_base_ref_counted_t*) -> int { return 1; };
    }
    // The C API expects each structure to state its own size, including those derived from the
    // base.
    client.base.size = sizeof client;
    display.base.size = sizeof display;
    life_span.base.size = sizeof life_span;
    request.base.size = sizeof request;
    render.base.size = sizeof render;
    // The callbacks are plain C function pointers and cannot capture, so they reach the object
    // through Me(). TheClient must be set before the engine calls any of them.
    client.get_display_handler = [](cef_client_t*) { return &Me()->display; };
    client.get_life_span_handler = [](cef_client_t*) { return &Me()->life_span; };
    client.get_request_handler = [](cef_client_t*) { return &Me()->request; };
    client.get_render_handler = [](cef_client_t*) { return &Me()->render; };
    display.on_console_message = [](cef_display_handler_t*, cef_browser_t* b, cef_log_severity_t,
                                    const cef_string_t* message, const cef_string_t*, int) -> int {
      // The C API passes object arguments with a reference that the callee owns, so a callback
      // that does not keep the browser releases it.
      Release(b);
      if (Me()->on_console) Me()->on_console(Utf8(message));
      return 0;
    };
    // Here the reference is kept, not released, because the benchmarks go on using the browser.
    life_span.on_after_created = [](cef_life_span_handler_t*, cef_browser_t* b) { Me()->browser = b; };
    life_span.on_before_close = [](cef_life_span_handler_t*, cef_browser_t* b) {
      Release(b);
      Me()->closed = true;
    };
    request.on_render_process_terminated = [](cef_request_handler_t*, cef_browser_t* b,
                                              cef_termination_status_t) {
      Release(b);
      Me()->crashed = true;
    };
    render.get_view_rect = [](cef_render_handler_t*, cef_browser_t* b, cef_rect_t* rect) {
      // The rectangle filled in next sets the size of the windowless page and so of the painted
      // frames.
      Release(b);
      *rect = {0, 0, kWidth, kHeight};
    };
    render.on_paint = [](cef_render_handler_t*, cef_browser_t* b, cef_paint_element_type_t, size_t,
                         const cef_rect_t*, const void* buffer, int width, int height) {
      Release(b);
      // The pixels are valid only during this call, so a handler must take what it needs before
      // returning.
      if (Me()->on_paint) Me()->on_paint(static_cast<const unsigned char*>(buffer), width, height);
    };
  }

  static EngineClient* Me();
  static void Release(cef_browser_t* b) {
    if (b) b->base.release(&b->base);
  }
  static std::string Utf8(const cef_string_t* s) {
    // A null string or one without text gives an empty result.
    if (!s || !s->str) return {};
    cef_string_utf8_t out{};
    cef_string_utf16_to_utf8(s->str, s->length, &out);
    std::string text(out.str ? out.str : "", out.length);
    // The conversion allocated this buffer; the text has been copied out of it by now.
    cef_string_utf8_clear(&out);
    return text;
  }

  // With "load" the text is taken as an address; any other word runs it as a script. The browser
  // must exist already, as it is used without a check.
  void Frame(const std::string& what, const std::string& text) {
    cef_frame_t* frame = browser->get_main_frame(browser);
    cef_string_t value{}, url{};
    cef_string_utf8_to_utf16(text.data(), text.size(), &value);
    cef_string_utf8_to_utf16("about:blank", 11, &url);
    if (what == "load")
      frame->load_url(frame, &value);
    else
      frame->execute_java_script(frame, &value, &url, 0);
    cef_string_utf16_clear(&value);
    cef_string_utf16_clear(&url);
    // get_main_frame handed out a reference, which is given back here.
    frame->base.release(&frame->base);
  }
  void Run(const std::string& code) { Frame("run", code); }
  void Load(const std::string& url) { Frame("load", url); }
};

EngineClient* TheClient = nullptr;
// Defined after the class because TheClient is declared only once the type is complete.
EngineClient* EngineClient::Me() {
  return TheClient;
}
QTemporaryDir* EngineCache = nullptr;
// Shared by QApplication and cef_initialize. QApplication keeps a reference to the count, so these
// have to outlive it.
int Argc = 1;
char ProgramName[] = "tmx-bench-chromium";
char* Argv[] = {ProgramName, nullptr};

void BM_Engine_Start(benchmark::State& state) {
  for (auto _ : state) {
    bool ready = false;
    // Set before the engine starts, so that the page's first line cannot be missed.
    TheClient->on_console = [&](const std::string& line) { ready = ready || line == "ready"; };
    const auto start = Clock::now();
    cef_main_args_t args{Argc, Argv};
    cef_settings_t settings{};
    settings.size = sizeof settings;
    settings.no_sandbox = 1;
    settings.multi_threaded_message_loop = 1;
    settings.log_severity = LOGSEVERITY_DISABLE;
    // A folder of its own, apart from the probe's profile, so neither browser finds the other's
    // data.
    const std::string cache = EngineCache->path().toStdString();
    cef_string_utf8_to_utf16(cache.data(), cache.size(), &settings.cache_path);
    if (cef_initialize(&args, &settings, nullptr, nullptr) != 1) return state.SkipWithError("no engine");
    cef_string_utf16_clear(&settings.cache_path);
    cef_window_info_t window{};
    window.windowless_rendering_enabled = 1;
    cef_string_t url{};
    cef_string_utf8_to_utf16(ThePages->ready_url.data(), ThePages->ready_url.size(), &url);
    cef_browser_host_create_browser(&window, &TheClient->client, &url, nullptr, nullptr, nullptr);
    cef_string_utf16_clear(&url);
    // The browser is created asynchronously: its pointer arrives through on_after_created. Later
    // benchmarks need it, so the ready line alone is not enough.
    PumpUntil([&] { return ready && TheClient->browser; });
    state.SetIterationTime(Seconds(start));
    Keep(state, "s", Seconds(start));
  }
}

void BM_Engine_Inject(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      bool seen = false;
      TheClient->on_console = [&](const std::string& line) { seen = seen || line.rfind("injected", 0) == 0; };
      const auto start = Clock::now();
      // Returns no result, so the console line is the sign that the script has run, just as on the
      // probe's side.
      TheClient->Run(ThePages->big_script);
      PumpUntil([&] { return seen; });
      times.push_back(Seconds(start));
    }
    state.SetIterationTime(Median(times));
  }
  Keep(state, "median_s", Median(times));
}

void BM_Engine_Console(benchmark::State& state) {
  for (auto _ : state) {
    int lines = 0;
    bool done = false;
    TheClient->on_console = [&](const std::string& line) {
      if (line == "done")
        done = true;
      else if (line.rfind("line ", 0) == 0)
        ++lines;
    };
    const auto start = Clock::now();
    TheClient->Run(ThePages->console_script);
    // If "done" never comes, the wait gives up after a minute and the lines not seen count as
    // lost.
    PumpUntil([&] { return done; });
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    Keep(state, "lines/s", lines / seconds);
    Keep(state, "lost", kConsoleLines - lines);
  }
}

void BM_Engine_Frames(benchmark::State& state) {
  for (auto _ : state) {
    // -1 matches no colour, so nothing is taken as shown before the first paint.
    int frames = 0, red_at = -1;
    TheClient->on_paint = [&](const unsigned char* bgra, int width, int height) {
      ++frames;
      // Four bytes per pixel in the order blue, green, red, alpha. At a width of 800, the red of
      // pixel (10,10) is byte (10 * 800 + 10) * 4 + 2 = 32042.
      if (width > 10 && height > 10) red_at = bgra[(10 * width + 10) * 4 + 2];
    };
    TheClient->Run(kAnimate);
    // The rate is counted only from the first painted frame on, so the animation's start is left
    // out.
    PumpUntil([&] { return frames > 0; });
    frames = 0;
    const auto start = Clock::now();
    PumpUntil([&] { return Seconds(start) > 3; });
    const double fps = frames / Seconds(start);
    std::vector<double> latencies;
    for (int i = 1; i <= 30; ++i) {
      const int red = (i * 37) % 256;
      const auto changed = Clock::now();
      TheClient->Run(Colour(red));
      PumpUntil([&] { return red_at == red; });
      latencies.push_back(Seconds(changed) * 1000);
    }
    // The handler refers to locals of this function and the page may paint again later, so it is
    // removed before they go.
    TheClient->on_paint = nullptr;
    state.SetIterationTime(3);
    Keep(state, "frames/s", fps);
    Keep(state, "median_ms", Median(latencies));
  }
}

void BM_Engine_Recovery(benchmark::State& state) {
  for (auto _ : state) {
    bool ready = false;
    // This flag belongs to the client and outlasts a run, so an earlier crash must not end the
    // wait below.
    TheClient->crashed = false;
    TheClient->on_console = [&](const std::string& line) { ready = ready || line == "ready"; };
    const auto start = Clock::now();
    KillRenderers(EngineBrowserPid());
    // The program's answer to a renderer's end: the page is loaded again.
    PumpUntil([&] { return TheClient->crashed; });
    // Loading starts only after the termination callback has come, in the same order as in the
    // probe.
    TheClient->Load(ThePages->ready_url);
    PumpUntil([&] { return ready; });
    state.SetIterationTime(Seconds(start));
    Keep(state, "s", Seconds(start));
  }
}

void BM_Engine_Memory(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(0.001);
    // Measured before the browser is closed below, with the page still loaded.
    Keep(state, "MB", TreeMegabytes(EngineBrowserPid()));
  }
  cef_browser_host_t* host = TheClient->browser->get_host(TheClient->browser);
  // The 1 forces the close, so the page is not asked whether it may go.
  host->close_browser(host, 1);
  // cef_shutdown needs every browser closed and its references given back, so the close is awaited
  // and both references are released first.
  PumpUntil([&] { return TheClient->closed; });
  host->base.release(&host->base);
  EngineClient::Release(TheClient->browser);
  cef_shutdown();
}

// The name is captured as a pointer, so it must stay valid until the benchmarks have run; string
// literals do. One iteration means that each loop body runs once.
void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name,
                               [name, fn](benchmark::State& state) {
                                 Running = name;
                                 fn(state);
                               })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// Finds the first benchmark whose name starts with the given text and that kept this counter. One
// that was filtered out or did not get that far gives 0.
double Figure(const std::string& bench, const std::string& counter) {
  for (const auto& [name, counters] : Figures)
    if (name.rfind(bench, 0) == 0 && counters.count(counter)) return counters.at(counter);
  return 0;
}

void PrintFigure(const char* what, const char* counter, const char* engine, const char* probe) {
  const double e = Figure(engine, counter), p = Figure(probe, counter);
  std::printf("  %-34s engine %10.3f  probe %10.3f", what, e, p);
  // A probe figure of 0, such as no lines lost, prints no ratio. Times of 2.0 and 1.6 would print
  // 1.25.
  if (p > 0) std::printf("  engine/probe = %.2f", e / p);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (::access(kProgram, X_OK) != 0) {
    std::fprintf(stderr, "%s is not installed\n", kProgram);
    return 1;
  }
  qputenv("TRAMONTIX_BROWSER", "chromium");
  // An existing choice of platform is respected. It has to be set before QApplication, which reads
  // it when constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Gets the bench's own arguments; those from the command line go to the benchmark library below.
  QApplication app(Argc, Argv);
  Pages pages;
  QTemporaryDir probe_profile, engine_cache;
  ThePages = &pages;
  ProbeProfile = &probe_profile;
  EngineCache = &engine_cache;
  EngineClient client;
  TheClient = &client;

  // The order matters: within each side Start creates what the others use and Memory shuts it
  // down, and the probe's side must be finished before the engine's begins. A filter has to keep a
  // side's Start for the rest to work.
  Register("BM_Probe_Start", BM_Probe_Start);
  Register("BM_Probe_Inject", BM_Probe_Inject);
  Register("BM_Probe_Console", BM_Probe_Console);
  Register("BM_Probe_Binding", BM_Probe_Binding);
  Register("BM_Probe_Frames", BM_Probe_Frames);
  Register("BM_Probe_Recovery", BM_Probe_Recovery);
  Register("BM_Probe_Memory", BM_Probe_Memory);
  Register("BM_Engine_Start", BM_Engine_Start);
  Register("BM_Engine_Inject", BM_Engine_Inject);
  Register("BM_Engine_Console", BM_Engine_Console);
  Register("BM_Engine_Frames", BM_Engine_Frames);
  Register("BM_Engine_Recovery", BM_Engine_Recovery);
  Register("BM_Engine_Memory", BM_Engine_Memory);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Still null when BM_Probe_Start did not run, and deleting null does nothing.
  delete Probe;

  std::printf("\nThe engine's back end over Chromium against the raw pipe probe:\n");
  PrintFigure("page ready after start (s)", "s", "BM_Engine_Start", "BM_Probe_Start");
  PrintFigure("567 KB script injected (s)", "median_s", "BM_Engine_Inject", "BM_Probe_Inject");
  PrintFigure("console lines/s", "lines/s", "BM_Engine_Console", "BM_Probe_Console");
  PrintFigure("console lines lost", "lost", "BM_Engine_Console", "BM_Probe_Console");
  // Sets the engine's console rate against the probe's binding rate, as there is no separate
  // binding benchmark for the engine.
  PrintFigure("  (probe through a binding) lines/s", "lines/s", "BM_Engine_Console", "BM_Probe_Binding");
  PrintFigure("screencast frames/s", "frames/s", "BM_Engine_Frames", "BM_Probe_Frames");
  PrintFigure("frame latency, median (ms)", "median_ms", "BM_Engine_Frames", "BM_Probe_Frames");
  PrintFigure("recovery after a killed renderer (s)", "s", "BM_Engine_Recovery", "BM_Probe_Recovery");
  PrintFigure("whole browser memory (MB, PSS)", "MB", "BM_Engine_Memory", "BM_Probe_Memory");
  return 0;
}
