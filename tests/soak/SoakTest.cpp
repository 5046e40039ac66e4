// Days of service in minutes: the real program, the real browser, the
// fixture web client and a MariaDB of this test's own, driven through a
// simulated week of traffic with a short inactivity interval. A thousand
// contacts (many thousands in scripts/soak) greet, get the menu, pick an option, get its answer and are left
// to expire; some write their greeting twice; along the way the page reloads
// itself, the program is held still for longer than the interval, the page's
// renderer is killed (between two days and at random moments of a busy
// one, which also has the page reload and the phone unlink while an answer
// the page confirmed has not left it), the phone unlinks and links again and
// the database restarts.
// Meanwhile the test samples the resident memory, open descriptors and
// threads of the program and of the page's renderer, asks the program at
// rest at the end of each quiet day what it holds (its allocator's bytes in
// use), and at the end checks that nothing was lost and nothing grows: the program's own descriptors,
// counted at rest kind by kind, are no more at the end of the week than
// after its outages, and those of the browser engine's pools in the program
// (its connections to the page's server, its disk cache) stay within the
// pools' bounds (tests/soak/DescriptorCensus.h tells them apart).
//
// The size of the run comes from the environment (scripts/soak runs a long
// one): TMX_SOAK_CONTACTS (contacts in the week), TMX_SOAK_INACTIVITY_MS,
// TMX_SOAK_MONITOR_MS (the page's monitor round), TMX_SOAK_DAY_SECONDS (the
// bound of one day's traffic), TMX_SOAK_SEED (the moments of the busy day's
// renderer kills and the contacts of its reload and unlink, printed by each
// run so that a failure can be replayed).
// The program run is the soak's copy (the program's own sources with the
// seam of LeakSeam.cpp): in the sanitized build it answers what its
// allocator has handed out and not had back, which the resident size hides
// among what the allocator keeps freed.
// TMX_SOAK_LEAK_FD_EVERY=n makes its seam keep a descriptor open every n
// conversations (with TMX_SOAK_LEAK_FD_TO_SCRIPT=1 a connection to the
// script's server), TMX_SOAK_LEAK_KB=k keep k KB for every conversation:
// the run must fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "tests/app/PrivateMariaDb.h"
#include "tests/e2e/TramontixFixture.h"
#include "tests/soak/DescriptorCensus.h"

namespace tmx::test {
namespace {

// Whether the program's allocator can tell what it has handed out: the
// sanitized build (the program is built as the test is).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocatorAnswers = true;
#else
constexpr bool kAllocatorAnswers = false;
#endif

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const int value = std::atoi(text);
  return value > 0 ? value : fallback;
}

// One line of /proc/<pid>/status ("VmRSS:", "Threads:"), as a number.
long StatusValue(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

int OpenDescriptors(int pid) {
  std::error_code error;
  int count = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

// Descriptors of `pid` that map shared memory (memfd and /dev/shm files).
int SharedMemoryDescriptors(int pid) {
  std::error_code error;
  int count = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    const std::string target = fs::read_symlink(it->path(), error).string();
    if (target.find("memfd:") != std::string::npos || target.find("/dev/shm/") != std::string::npos) ++count;
  }
  return count;
}

struct Sample {
  int contacts = 0;  // contacts served so far
  int pageLoads = 0;
  double programMb = 0, rendererMb = 0;
  int programFds = 0, rendererFds = 0, rendererShm = 0;
  long programThreads = 0;
  Census program;  // the program's descriptors by whose they are
};

// Slope of y over x by the median of the slopes between every two points
// (Theil-Sen): the resident size of a sanitized build swings by a few MB
// between samples, which a least-squares line over a short run follows.
double Slope(const std::vector<std::pair<double, double>>& points) {
  std::vector<double> slopes;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (points[j].first != points[i].first)
        slopes.push_back((points[j].second - points[i].second) / (points[j].first - points[i].first));
  if (slopes.empty()) return 0;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2),
                   slopes.end());
  return slopes[slopes.size() / 2];
}

// The least value of `field` over samples [from, to): what stays open when
// the work in flight has closed its own (the Qt WebEngine back end keeps the
// page's network connections in the program).
template <typename T>
T Floor(const std::vector<Sample>& samples, std::size_t from, std::size_t to, T Sample::*field) {
  T least = samples[from].*field;
  for (std::size_t i = from + 1; i < to; ++i) least = std::min(least, samples[i].*field);
  return least;
}

// A contact of the week and how far its conversation went.
struct Contact {
  std::string phone;
  bool twice = false;  // writes its greeting twice
  int menus = 0, answers = 0, sends = 0;
  bool picked = false;    // wrote its option
  // When (ms of the test) it greeted, its menu came and it wrote its option:
  // a contact left waiting is reported with them.
  qint64 greetedAt = -1, menuAt = -1, pickedAt = -1;
  // Page loads when its first menu and first answer reached its chat, and
  // whether a second copy of either reached it from the same page (no page
  // was lost in between to excuse it).
  int menuLoads = -1, answerLoads = -1;
  bool twiceFromOnePage = false;
  // What the chat showed each time a page asked for its messages: the
  // messages sent until then, and the menus and answers among them.
  struct Asked {
    std::size_t sent = 0;
    int menus = 0, answers = 0;
  };
  std::vector<Asked> asked;
  // A second copy went though a page had been shown the first in the chat.
  bool twiceThoughShown = false;
};

// The moments of a conversation at which the busy day kills the renderer:
// the page marks the greeting read (the round that reported it is over, the
// menu not yet sent), marks the option read (the answer not yet sent), finds
// the chat to take a send after the option, posts the answer it has already
// confirmed (it never reaches the chat), and the answer has reached the chat
// (the page may not have heard back).
enum class KillMoment { GreetingRead, OptionRead, SendAfterOption, AnswerLeaving, AnswerInChat };
constexpr KillMoment kKillMoments[] = {KillMoment::GreetingRead, KillMoment::OptionRead,
                                       KillMoment::SendAfterOption, KillMoment::AnswerLeaving,
                                       KillMoment::AnswerInChat};

const char* KillMomentName(KillMoment moment) {
  switch (moment) {
    case KillMoment::GreetingRead:
      return "greeting read";
    case KillMoment::OptionRead:
      return "option read";
    case KillMoment::SendAfterOption:
      return "a send after the option";
    case KillMoment::AnswerLeaving:
      return "answer leaving the page";
    case KillMoment::AnswerInChat:
      return "answer in the chat";
  }
  return "";
}

// One kill of the busy day: at `moment` of the first conversation of
// contacts [from, to) that reaches it.
struct RendererKill {
  std::size_t from = 0, to = 0;
  KillMoment moment = KillMoment::GreetingRead;
  std::string killed;  // the contact whose moment it was, once done
};

// An outage of the busy day with an answer in doubt: once the page has
// confirmed contact `at`'s answer and holds it on its way out (it never
// leaves), the page reloads itself, or the phone unlinks and links again a
// while later.
enum class OutageKind { Reload, Unlink };
const char* OutageName(OutageKind kind) {
  return kind == OutageKind::Reload ? "the page's reload" : "the phone's unlink";
}
struct Outage {
  OutageKind kind = OutageKind::Reload;
  std::size_t at = 0;
  int loads = -1;  // page loads when it began; -1: not yet
  QElapsedTimer unlinked;  // since the new session's page came
  bool done = false;
};

class SoakTest : public TramontixFixture {
 protected:
  bool OpenServer(ServerAddress& server) override {
    server = StartPrivateMariaDb();
    return server.port != 0;
  }
  // The script is served from an address of its own: the program's own
  // downloads of it are then told from the engine's connections to the
  // page's server. The soak's copy of the program, with its seam, runs in
  // place of the program.
  void SetUp() override {
    TramontixFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(scripts_.Start());
    ASSERT_EQ(::mkfifo(InUseQuestions().c_str(), 0600), 0) << "no FIFO for the program's figures";
    PlaceProgram(TMX_TRAMONTIX_LEAKY);
    if (EnvInt("TMX_SOAK_LEAK_FD_EVERY", 0) > 0) {
      std::printf("soak: the program with its leak seam: one %s kept open every %d conversations\n",
                  LeakSocket() ? "connection to the script's server" : "/dev/null",
                  EnvInt("TMX_SOAK_LEAK_FD_EVERY", 0));
    }
  }
  // The program's environment beside the fixture's: the script's address,
  // where the seam takes the test's questions and writes what the program
  // holds, and where its leak, if asked, connects.
  std::vector<std::pair<QString, QString>> SoakEnvironment() const {
    std::vector<std::pair<QString, QString>> env = {
        {"TRAMONTIX_JS_URL", QString::fromStdString(scripts_.BaseUrl() + "js.abr")},
        {"TMX_SOAK_IN_USE_FIFO", QString::fromStdString(InUseQuestions().string())},
        {"TMX_SOAK_HEAP_FILE", QString::fromStdString(InUseFigures().string())}};
    if (LeakSocket()) env.emplace_back("TMX_SOAK_LEAK_FD_PORT", QString::number(scripts_.Port()));
    return env;
  }
  fs::path InUseQuestions() const { return work_ / "in-use-questions"; }
  fs::path InUseFigures() const { return work_ / "in-use-figures"; }
  // What the program holds now: the bytes its allocator has handed out and
  // not had back, as the seam answers the question asked now; nothing when
  // it does not answer (a build without the sanitizer).
  std::optional<double> InUseMb() {
    const int questions = ::open(InUseQuestions().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (questions < 0) return std::nullopt;
    const bool asked = ::write(questions, "\n", 1) == 1;
    ::close(questions);
    if (!asked) return std::nullopt;
    ++inUseAsked_;
    long answered = 0;
    std::size_t bytes = 0;
    const bool came = WaitFor(
        [&] {
          std::ifstream in(InUseFigures());
          return in >> answered >> bytes && answered >= inUseAsked_;
        },
        30);
    if (!came) return std::nullopt;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
  }
  // TMX_SOAK_LEAK_FD_TO_SCRIPT=1: the seam's leak is a connection to the
  // script's server, a socket of the program's own.
  static bool LeakSocket() { return EnvInt("TMX_SOAK_LEAK_FD_TO_SCRIPT", 0) > 0; }
  void TearDown() override {
    TramontixFixture::TearDown();
    database_.reset();
    Services("stop mysql");
  }

  // Reads the messages the page sent since the last call and counts, per
  // contact, the menus and the answers of option 1.
  void ReadSent() {
    const std::vector<SentMessage>& sent = web_.Sent();
    for (; sentSeen_ < sent.size(); ++sentSeen_) {
      const SentMessage& m = sent[sentSeen_];
      const auto it = byId_.find(m.to);
      if (it == byId_.end()) {
        ++strangers_;
        continue;
      }
      Contact& c = contacts_[it->second];
      ++c.sends;
      if (m.kind != "text") continue;
      const int loads = sentSeen_ < sentLoads_.size() ? sentLoads_[sentSeen_] : -1;
      if (m.body.find("Bem vindo") != std::string::npos) {
        if (++c.menus == 1) {
          c.menuAt = week_.elapsed();
          NoteFirstMenu(it->second);
        }
        CountCopy(c, c.menuLoads, loads);
        if (c.menus > 1 && ShownBefore(c, sentSeen_, &Contact::Asked::menus)) c.twiceThoughShown = true;
      }
      if (m.body.find("Pizzas e massas.") != std::string::npos) {
        ++c.answers;
        CountCopy(c, c.answerLoads, loads);
        if (c.answers > 1 && ShownBefore(c, sentSeen_, &Contact::Asked::answers)) c.twiceThoughShown = true;
      }
    }
  }

  // Contacts are served in the order they greeted, each as a place frees:
  // none who greeted waits past the menus of the contacts who greeted
  // kOvertakenBound places after him. Judged by order alone (the page's
  // order of the menus it sent, the test's order of the greetings), whatever
  // the machine's speed: the first such contact is kept in `overtaken_`.
  void NoteGreeted(std::size_t contact) { greeted_.push_back(contact); }
  void NoteFirstMenu(std::size_t contact) {
    while (firstWaiting_ < greeted_.size() && contacts_[greeted_[firstWaiting_]].menus > 0) ++firstWaiting_;
    if (!overtaken_.empty() || firstWaiting_ >= greeted_.size()) return;
    const auto place = std::find(greeted_.begin() + static_cast<std::ptrdiff_t>(firstWaiting_), greeted_.end(),
                                 contact);
    const std::size_t after = static_cast<std::size_t>(place - greeted_.begin()) - firstWaiting_;
    if (place == greeted_.end() || after < kOvertakenBound) return;
    const Contact& waiting = contacts_[greeted_[firstWaiting_]];
    overtaken_ = waiting.phone + " greeted at " + std::to_string(waiting.greetedAt / 1000.0) +
                 " s and has no menu, while " + contacts_[contact].phone + ", who greeted " + std::to_string(after) +
                 " places after him, has his";
  }

  // Whether a page had been shown a copy (a menu or an answer, by `field`)
  // in the contact's chat before the message `sent` went: a second copy is
  // owed only where the chat could not show the first.
  static bool ShownBefore(const Contact& c, std::size_t sent, int Contact::Asked::*field) {
    return std::any_of(c.asked.begin(), c.asked.end(),
                       [&](const Contact::Asked& a) { return a.sent <= sent && a.*field >= 1; });
  }

  // A page asks for the chat `chatId`'s messages: what the chat holds now.
  void NoteChatAsked(const std::string& chatId) {
    const auto it = byId_.find(chatId);
    if (it == byId_.end()) return;
    Contact::Asked asked;
    asked.sent = web_.Sent().size();
    for (const SentMessage& m : web_.SentTo(contacts_[it->second].phone)) {
      if (m.kind != "text") continue;
      asked.menus += m.body.find("Bem vindo") != std::string::npos;
      asked.answers += m.body.find("Pizzas e massas.") != std::string::npos;
    }
    contacts_[it->second].asked.push_back(asked);
  }

  // Notes the page loads of a copy of a menu or an answer: a second copy
  // from the page that sent the first is a double no crash explains.
  static void CountCopy(Contact& c, int& firstLoads, int loads) {
    if (firstLoads < 0) {
      firstLoads = loads;
    } else if (loads == firstLoads) {
      c.twiceFromOnePage = true;
    }
  }

  // Plans `count` kills among contacts [from, to): one in each of `count`
  // equal stretches of the day, at a contact and a moment drawn from a
  // seeded random (every moment once while there are as many kills).
  void PlanKills(std::size_t from, std::size_t to, std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<KillMoment> moments;
    while (moments.size() < count)
      moments.insert(moments.end(), std::begin(kKillMoments), std::end(kKillMoments));
    std::shuffle(moments.begin(), moments.end(), random);
    const std::size_t stretch = (to - from) / count;
    for (std::size_t k = 0; k < count; ++k) {
      std::uniform_int_distribution<std::size_t> at(from + k * stretch, from + (k + 1) * stretch - 1);
      kills_.push_back({at(random), to, moments[k], {}});
      std::printf("soak: kill %zu planned at %s of contact %zu on\n", k + 1, KillMomentName(moments[k]),
                  kills_.back().from);
    }
    nextKill_ = 0;
    std::fflush(stdout);
  }

  // The moment the page's request or sent message stands for in the
  // conversation of contact `c`, if it is one a kill waits for.
  static std::optional<KillMoment> MomentOf(const Contact& c, const std::string& route,
                                            const SentMessage& m) {
    const bool answer = m.kind == "text" && m.body.find("Pizzas e massas.") != std::string::npos;
    if (route == "/seen") return c.picked ? KillMoment::OptionRead : KillMoment::GreetingRead;
    if (route == "/chat" && c.picked && c.answers == 0) return KillMoment::SendAfterOption;
    if (route == "/send" && answer) return KillMoment::AnswerLeaving;
    if (route == "sent" && answer) return KillMoment::AnswerInChat;
    return std::nullopt;
  }

  // Kills the renderer when the next planned kill's moment comes: what the
  // page asks from then on (this request included) went with it.
  void KillIfPlanned(const std::string& route, const SentMessage& m) {
    if (nextKill_ >= kills_.size()) return;
    RendererKill& kill = kills_[nextKill_];
    const auto it = byId_.find(m.to);
    if (it == byId_.end() || it->second < kill.from || it->second >= kill.to ||
        MomentOf(contacts_[it->second], route, m) != kill.moment)
      return;
    const std::vector<int> renderers = RendererPids(static_cast<int>(program_.processId()));
    if (renderers.empty()) return;  // a page still being made: a later moment
    web_.LoseThePage();
    for (int pid : renderers) ::kill(pid, SIGKILL);
    kill.killed = contacts_[it->second].phone;
    std::printf("soak: kill %zu at %s of %s, %.1f s into the week\n", nextKill_ + 1,
                KillMomentName(kill.moment), kill.killed.c_str(), week_.elapsed() / 1000.0);
    std::fflush(stdout);
    ++nextKill_;
  }

  // Plans a reload and an unlink, each at the answer of a contact drawn
  // from a third of [from, to) by the seeded random.
  void PlanOutages(std::size_t from, std::size_t to, unsigned seed) {
    std::mt19937 random(seed + 1);
    const std::size_t third = (to - from) / 3;
    for (const OutageKind kind : {OutageKind::Reload, OutageKind::Unlink}) {
      const std::size_t begin = from + (kind == OutageKind::Reload ? 0 : 2 * third);
      Outage outage;
      outage.kind = kind;
      outage.at = std::uniform_int_distribution<std::size_t>(begin, begin + third - 1)(random);
      outages_.push_back(outage);
      std::printf("soak: %s planned at the answer of contact %zu\n", OutageName(kind), outage.at);
    }
    std::fflush(stdout);
  }

  // The page sends `m` out: an answer a planned outage waits for is held
  // (the page has confirmed it, it never leaves) and the outage begins.
  FakeWhatsAppServer::SendFate FateOf(const SentMessage& m) {
    const auto it = byId_.find(m.to);
    const bool answer = m.kind == "text" && m.body.find("Pizzas e massas.") != std::string::npos;
    for (Outage& outage : outages_) {
      if (outage.loads >= 0 || it == byId_.end() || it->second != outage.at || !answer) continue;
      outage.loads = web_.PageLoads();
      if (outage.kind == OutageKind::Reload) {
        web_.ReloadPage();
      } else {
        web_.Unlink();
      }
      std::printf("soak: %s with the answer of %s in doubt, %.1f s into the week\n", OutageName(outage.kind),
                  contacts_[it->second].phone.c_str(), week_.elapsed() / 1000.0);
      std::fflush(stdout);
      return FakeWhatsAppServer::SendFate::Held;
    }
    return FakeWhatsAppServer::SendFate::Answered;
  }

  // Whether contact `next` may greet now. An outage's contact greets alone
  // and nobody after it until the outage is over: a page away for longer
  // than the interval (a relink takes several seconds) would close the
  // conversations of contacts whose options it never reported, which then
  // rightly go unanswered.
  bool OutageAdmits(std::size_t next, const std::set<std::size_t>& open) const {
    return std::none_of(outages_.begin(), outages_.end(), [&](const Outage& outage) {
      return !outage.done && (outage.at < next || (outage.at == next && !open.empty()));
    });
  }

  // An outage under way goes on: the held answer goes with the page once
  // the new page came; the unlinked phone links again a while after the new
  // session's page came.
  void AdvanceOutages() {
    for (Outage& outage : outages_) {
      if (outage.loads < 0 || outage.done) continue;
      const int wanted = outage.kind == OutageKind::Reload ? 1 : 2;
      if (web_.PageLoads() < outage.loads + wanted) continue;
      web_.DropHeld();
      if (outage.kind == OutageKind::Reload) {
        outage.done = true;
      } else if (!outage.unlinked.isValid()) {
        outage.unlinked.start();
      } else if (outage.unlinked.elapsed() >= 2000) {
        web_.Link();
        outage.done = true;
      }
    }
  }

  // Watches the page for the planned kills' moments, and notes the page
  // loads with every message it sends.
  void WatchThePage() {
    web_.SetOnPageRequest(
        [this](const std::string& route, const SentMessage& m) { KillIfPlanned(route, m); });
    web_.SetSendFate([this](const SentMessage& m) { return FateOf(m); });
    web_.SetOnChatAsked([this](const std::string& chatId) { NoteChatAsked(chatId); });
    web_.SetOnSent([this](const SentMessage& m) {
      sentLoads_.resize(web_.Sent().size(), -1);
      sentLoads_.back() = web_.PageLoads();
      KillIfPlanned("sent", m);
    });
  }

  // Every contact has its menu and its answer, a second copy of either only
  // where the chat could not show the first to the page that followed a lost
  // one; nobody else written to. Every planned outage came.
  void ExpectEveryContactAnswered() {
    int lost = 0, menusTwice = 0, answersTwice = 0, wrong = 0;
    for (const Contact& c : contacts_) {
      lost += c.menus == 0 || c.answers == 0;
      menusTwice += c.menus == 2;
      answersTwice += c.answers == 2;
      if (c.menus < 1 || c.menus > 2 || c.answers < 1 || c.answers > 2 || c.twiceFromOnePage ||
          c.twiceThoughShown) {
        if (++wrong <= 10)
          ADD_FAILURE() << c.phone << ": " << c.menus << " menus, " << c.answers << " answers"
                        << (c.twiceFromOnePage ? ", twice from one page" : "")
                        << (c.twiceThoughShown ? ", a second copy though the chat had shown the first" : "");
      }
    }
    std::size_t killed = 0;
    for (const RendererKill& kill : kills_) killed += !kill.killed.empty();
    std::printf(
        "soak: %zu contacts, %zu of %zu renderer kills of the busy day, %d menus and %d answers sent "
        "twice, %d contacts lost\n",
        contacts_.size(), killed, kills_.size(), menusTwice, answersTwice, lost);
    std::fflush(stdout);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(killed, kills_.size()) << "a planned kill's moment never came";
    for (const Outage& outage : outages_)
      EXPECT_TRUE(outage.done) << OutageName(outage.kind) << " of contact " << outage.at << " never came";
    EXPECT_EQ(strangers_, 0);
  }

  // The contact's greeting was taken (its chat read, nothing unread): from
  // then on an option it writes must be answered, also while the rest of its
  // menu is still going out.
  bool GreetingTaken(const Contact& c) const {
    return web_.SeenMarks(c.phone) >= 1 && web_.Unread(c.phone) == 0;
  }

  Sample Measure(int served) const {
    Sample s;
    s.contacts = served;
    s.pageLoads = web_.PageLoads();
    const int pid = static_cast<int>(program_.processId());
    s.programMb = static_cast<double>(StatusValue(pid, "VmRSS:")) / 1024.0;
    s.programFds = OpenDescriptors(pid);
    s.programThreads = StatusValue(pid, "Threads:");
    s.program = TakeCensus(
        pid, {server_.port, web_.Port(), scripts_.Port(), (work_ / "cache" / "Cache").string() + "/"},
        &socketsSeen_);
    for (int renderer : RendererPids(pid)) {
      s.rendererMb += static_cast<double>(StatusValue(renderer, "VmRSS:")) / 1024.0;
      s.rendererFds += OpenDescriptors(renderer);
      s.rendererShm += SharedMemoryDescriptors(renderer);
    }
    return s;
  }

  // Runs the test's event loop (the page's server lives in it) for `ms`.
  static void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
  }

  // Samples of the program at rest: every conversation served so far has
  // expired (its interval and the wait for a late report, at most another
  // interval, have passed) while the page's monitor goes on polling. A few
  // samples half a second apart: the least of them catches none of the
  // program's passing work (the database probe's connection, which opens
  // after 5 s without an answer and closes at once).
  std::vector<Sample> AtRest(int inactivityMs) {
    Pump(2 * inactivityMs + 500);
    std::vector<Sample> rest;
    for (int i = 0; i < 8; ++i) {
      Pump(500);
      rest.push_back(Measure(served_));
    }
    return rest;
  }

  // Holds the program still (as a loaded or suspended machine does) while
  // the contacts go on writing; Resume lets it go on.
  void Hold() { SignalProgram(program_, SIGSTOP); }
  void Resume() { SignalProgram(program_, SIGCONT); }

  // Serves contacts [from, to): keeps up to `window` of them in conversation
  // at once, each greeting, picking option 1 once its menu came, and done
  // once answered. Once contact `holdAfter` wrote its option, the program is
  // held still for `holdMs` (longer than the interval): the options written
  // meanwhile, in time, are reported to it only after their interval. Samples
  // every few seconds. False as soon as a contact who greeted has waited past
  // the menus of kOvertakenBound who greeted after him (served out of turn,
  // by order alone), and when nothing moved for `boundSeconds` (no contact
  // greeted, no message sent, none served): a stall, whatever the machine's
  // speed, and a contact left waiting once the others are done.
  bool Serve(std::size_t from, std::size_t to, int boundSeconds, std::size_t holdAfter = SIZE_MAX,
             int holdMs = 0) {
    std::size_t next = from, done = from;
    std::set<std::size_t> open;
    QElapsedTimer clock, sampleClock, held;  // `clock`: since the last step forward
    clock.start();
    std::size_t steps = 0;
    sampleClock.start();
    while (done < to || !open.empty()) {
      if (held.isValid() && held.elapsed() >= holdMs) {
        Resume();
        held.invalidate();
      }
      std::size_t awaitingMenu = static_cast<std::size_t>(
          std::count_if(open.begin(), open.end(), [&](std::size_t i) { return contacts_[i].menus == 0; }));
      while (next < to && open.size() < kWindow && awaitingMenu < kAwaitingMenu && OutageAdmits(next, open)) {
        Contact& c = contacts_[next];
        web_.Write(c.phone, "Cliente " + std::to_string(next), "oi");
        if (c.twice) web_.Write(c.phone, "Cliente " + std::to_string(next), "oi");
        c.greetedAt = week_.elapsed();
        NoteGreeted(next);
        open.insert(next++);
        ++awaitingMenu;
      }
      ReadSent();
      AdvanceOutages();
      for (auto it = open.begin(); it != open.end();) {
        Contact& c = contacts_[*it];
        if (c.menus > 0 && !c.picked && GreetingTaken(c)) {
          web_.Write(c.phone, "Cliente", "1");
          c.picked = true;
          c.pickedAt = week_.elapsed();
          if (*it == holdAfter) {
            Hold();
            held.start();
          }
        }
        if (c.answers > 0) {
          it = open.erase(it);
          ++done;
          ++served_;
        } else {
          ++it;
        }
      }
      if (sampleClock.elapsed() > 2000) {
        samples_.push_back(Measure(served_));
        sampleClock.restart();
      }
      if (const std::size_t now = next + done + web_.Sent().size(); now != steps) {
        steps = now;
        clock.restart();
      }
      if (!overtaken_.empty() || clock.elapsed() > boundSeconds * 1000LL ||
          program_.state() == QProcess::NotRunning) {
        if (!overtaken_.empty()) std::fprintf(stderr, "soak: served out of turn: %s\n", overtaken_.c_str());
        if (held.isValid()) Resume();
        for (std::size_t i : open) {
          const Contact& c = contacts_[i];
          std::fprintf(stderr,
                       "soak: waiting for %s: %d menus, %d answers, option %s, %d unread, read %d times; %d "
                       "page polls; greeted at %.1f s, menu %.1f s later, option %.1f s after the menu\n",
                       c.phone.c_str(), c.menus, c.answers, c.picked ? "written" : "not written",
                       web_.Unread(c.phone), web_.SeenMarks(c.phone), web_.StatePolls(), c.greetedAt / 1000.0,
                       c.menuAt < 0 ? -1.0 : (c.menuAt - c.greetedAt) / 1000.0,
                       c.pickedAt < 0 ? -1.0 : (c.pickedAt - c.menuAt) / 1000.0);
          for (const SentMessage& m : web_.SentTo(c.phone))
            std::fprintf(stderr, "soak:   sent %s: %s\n", m.kind.c_str(), m.body.substr(0, 60).c_str());
        }
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return true;
  }

  // The program's own descriptors at rest, kind by kind, are no more at the
  // end of the week than once the database was back; the engine's pools stay
  // within their bounds in every sample from then on.
  void ExpectNoDescriptorKept(const std::vector<Sample>& earlyRest, const std::vector<Sample>& lateRest,
                              std::size_t from) const {
    const auto ownAt = [](const std::vector<Sample>& rest) {
      std::vector<const Kinds*> own;
      for (const Sample& s : rest) own.push_back(&s.program.own);
      return own;
    };
    const Kinds early = LeastPerKind(ownAt(earlyRest));
    const Kinds late = LeastPerKind(ownAt(lateRest));
    const Census *mostSockets = &earlyRest.front().program, *mostCache = mostSockets;
    for (const std::vector<Sample>* samples : {&samples_, &earlyRest, &lateRest})
      for (std::size_t i = samples == &samples_ ? from : 0; i < samples->size(); ++i) {
        const Census& census = (*samples)[i].program;
        if (census.pageSockets > mostSockets->pageSockets) mostSockets = &census;
        if (census.cacheFiles > mostCache->cacheFiles) mostCache = &census;
      }
    const auto total = [](const Kinds& kinds) {
      int sum = 0;
      for (const auto& kind : kinds) sum += kind.second;
      return sum;
    };
    std::printf(
        "soak: the program's own descriptors at rest once the database was back:%s\n"
        "soak: the program's own descriptors at rest at the end:%s\n"
        "soak: its own %d -> %d, fewer since:%s\n"
        "soak: the most at once since: %d to the page's server, %d of the disk cache:%s\n",
        KindsText(early).c_str(), KindsText(late).c_str(), total(early), total(late),
        KindsMoved(early, late, false).c_str(), mostSockets->pageSockets, mostCache->cacheFiles,
        KindsText(mostCache->pools).c_str());
    std::fflush(stdout);
    const std::string grown = KindsGrownAtRest(ownAt(earlyRest), ownAt(lateRest));
    EXPECT_TRUE(grown.empty()) << "the program keeps descriptors of its own:" << grown;
    EXPECT_LE(mostSockets->pageSockets, kPageSocketsBound)
        << "connections to the page's server pile up:" << KindsText(mostSockets->pools);
    EXPECT_LE(mostCache->cacheFiles, kCacheFilesBound)
        << "the disk cache keeps entries open:" << KindsText(mostCache->pools);
  }

  // The bounds of the engine's pools. The fixture's server closes every
  // connection after its answer, so no connection idles: each is a request
  // in flight, and the engine opens at most 6 at once to one host (its limit
  // of HTTP/1.1 connections per group; all the page's requests go to its own
  // origin, one group) and queues the rest. Runs reach 6 when the page's
  // polls pile up.
  static constexpr int kPageSocketsBound = 6;
  // The disk cache opens one entry, one file, for each address it has a GET
  // in flight for, and drops it when the request ends, as the fixture's
  // answers are never stored; requests for one address share its entry, and
  // an entry dropped while still closing may stand beside its successor's.
  // Over the quiet days the page GETs at most three addresses (its state,
  // the monitor's unread chats, the program's list of chats; a contact's
  // chat and messages are asked with a POST, which the cache never opens an
  // entry for, as the web client asks its own server): two files each. Runs
  // show at most 2.
  static constexpr int kCacheFilesBound = 6;

  static constexpr std::size_t kWindow = 40;  // twice the program's places
  // New contacts greet only while fewer than this many wait for their menu.
  // Places free as conversations expire, often many at once; the menus of
  // all the contacts then served go out one after another, and on a busy
  // machine the last of twenty can come later than the interval allows for an
  // answer (the interval runs from the contact's greeting being served, not
  // from its menu reaching it). A few at a time keeps the queue of waiting
  // contacts in use and each menu's way inside the interval.
  static constexpr std::size_t kAwaitingMenu = 5;
  // The program's places: a contact who waits past the menus of this many
  // who greeted after him waited past a place that freed for him.
  static constexpr std::size_t kOvertakenBound = 20;
  std::vector<std::size_t> greeted_;  // contacts in the order they greeted
  std::size_t firstWaiting_ = 0;      // in greeted_: the first without a menu
  std::string overtaken_;             // the first contact served out of turn
  QElapsedTimer week_;
  std::vector<Contact> contacts_;
  std::map<std::string, std::size_t> byId_;
  std::size_t sentSeen_ = 0;
  std::vector<int> sentLoads_;  // page loads when each sent message reached the server
  std::vector<RendererKill> kills_;
  std::size_t nextKill_ = 0;
  std::vector<Outage> outages_;
  int served_ = 0;
  int strangers_ = 0;
  std::vector<Sample> samples_;
  // What each of the program's sockets was when a sample last found it in a
  // socket table (Measure is a look, this its memory).
  mutable SocketsSeen socketsSeen_;
  long inUseAsked_ = 0;  // questions asked of the seam so far
  FakeWhatsAppServer scripts_{FixturesDir() + "/whatsapp"};  // serves the script only
};

TEST_F(SoakTest, AWeekOfTrafficLosesNothingAndLeavesMemoryDescriptorsAndThreadsFlat) {
  const int total = EnvInt("TMX_SOAK_CONTACTS", 1050);
  // The interval counts from the contact's last message: a contact's option
  // that reaches the program only after it (the menu's way to the page, to
  // the contact and the option's way back took longer on a loaded machine)
  // opens a new conversation, which rightly sends nothing for a bare "1".
  // The interval is long enough for that way on a busy machine, short enough
  // for a week in minutes.
  const int inactivityMs = EnvInt("TMX_SOAK_INACTIVITY_MS", 6000);
  constexpr int kDays = 7;
  const int perDay = std::max(1, total / kDays);
  for (int i = 0; i < perDay * kDays; ++i) {
    Contact c;
    c.phone = "55119" + std::to_string(10000000 + i);
    c.twice = i % 7 == 3;
    byId_[ChatId(c.phone)] = contacts_.size();
    contacts_.push_back(c);
  }
  // The page's monitor polls often, so that a contact's option arrives well
  // inside the short interval; ASAN's quarantine is bounded so that freed
  // memory is reused and the resident size shows what is really kept.
  web_.SetMonitorInterval(EnvInt("TMX_SOAK_MONITOR_MS", 300));
  std::vector<std::pair<QString, QString>> env = SoakEnvironment();
  env.insert(env.end(),
             {{"TRAMONTIX_INACTIVITY_MS", QString::number(inactivityMs)},
              {"ASAN_OPTIONS",
               "detect_leaks=1:new_delete_type_mismatch=0:intercept_tls_get_addr=0:quarantine_size_mb=8:"
               "malloc_context_size=8"}});
  ASSERT_NO_FATAL_FAILURE(StartLinkedSession(env));
  WatchThePage();
  const unsigned killSeed =
      static_cast<unsigned>(EnvInt("TMX_SOAK_SEED", static_cast<int>(std::random_device()() >> 1)));
  std::printf("soak: kill seed %u (TMX_SOAK_SEED=%u replays the busy day's kills)\n", killSeed, killSeed);

  // How long a day's traffic may stand still: longer than the waits of a
  // conversation and a renderer's reload together, so that only a stall
  // reaches it, and short enough that a contact left waiting is reported
  // within the test's own time limit.
  const int dayBound = EnvInt("TMX_SOAK_DAY_SECONDS", 120 + perDay * 3 / 2 + 4 * inactivityMs / 1000);
  // Growth is measured from the session opened again on: a new browser
  // rightly brings new objects, and so does each earlier outage. What stays
  // open is compared from the database's return on: while it is down the
  // program holds no connection to it.
  std::size_t quietFrom = 0, connectedFrom = 0;
  std::vector<Sample> earlyRest;  // at rest once the database is back
  // MB the program holds at rest at the end of each quiet day, by thousands
  // of contacts served.
  std::vector<std::pair<double, double>> heldAtRest;
  week_.start();
  for (int day = 0; day < kDays; ++day) {
    std::printf("soak: day %d begins at %.0f s, %d contacts served\n", day + 1, week_.elapsed() / 1000.0,
                served_);
    std::fflush(stdout);
    const std::size_t from = static_cast<std::size_t>(day * perDay), to = from + perDay;
    switch (day) {
      case 1: {  // the page reloads itself
        const int loads = web_.PageLoads();
        web_.ReloadPage();
        ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "the page did not reload";
        break;
      }
      case 2: {  // its renderer crashes, and again at moments of the day's conversations; the page
                 // reloads and the phone unlinks with an answer in doubt
        const int loads = web_.PageLoads();
        for (int pid : RendererPids(static_cast<int>(program_.processId()))) ::kill(pid, SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() > loads; }, 60)) << "the page was not loaded again";
        PlanKills(from, to, std::size(kKillMoments), killSeed);
        PlanOutages(from, to, killSeed);
        break;
      }
      case 3: {  // the phone unlinks; the program opens the session again
        const int loads = web_.PageLoads();
        web_.Unlink();
        ASSERT_TRUE(WaitFor([&] { return web_.PageLoads() >= loads + 2; }, 120))
            << "the session was not opened again";
        web_.Link();
        break;
      }
      case 4: {  // the database is down for half a day, then restarts
        Services("stop mysql");
        const std::size_t noon = from + perDay / 2;
        ASSERT_TRUE(Serve(from, noon, dayBound)) << "database down: served " << served_ << " of " << noon;
        Services("start mysql");
        ASSERT_TRUE(Serve(noon, to, dayBound)) << "database back: served " << served_ << " of " << to;
        break;
      }
      default:
        break;
    }
    if (day == 1) {  // and mid-day the program is held still past the interval
      ASSERT_TRUE(Serve(from, to, dayBound, from + perDay / 2, inactivityMs + 2000))
          << "day 2: served " << served_ << " of " << to;
    } else if (day != 4) {
      ASSERT_TRUE(Serve(from, to, dayBound)) << "day " << day + 1 << ": served " << served_ << " of " << to;
    }
    samples_.push_back(Measure(served_));
    if (day == 3) quietFrom = samples_.size() - 1;
    if (day >= 3 && kAllocatorAnswers) {
      // What the program holds, at the same moment of each quiet day: at
      // rest, every conversation of the day expired.
      Pump(2 * inactivityMs + 500);
      const std::optional<double> held = InUseMb();
      ASSERT_TRUE(held.has_value()) << "the program did not say what it holds";
      heldAtRest.push_back({served_ / 1000.0, *held});
    }
    if (day == 4) {
      connectedFrom = samples_.size() - 1;
      earlyRest = AtRest(inactivityMs);
    }
  }

  // Every conversation expires: once its interval and the wait for a late
  // report (at most another interval) have passed, an option written again
  // opens a new conversation, which answers no option.
  const std::vector<Sample> lateRest = AtRest(inactivityMs);
  WaitFor([] { return false; }, 2);  // a few monitor rounds
  ReadSent();
  const std::size_t probes = std::min<std::size_t>(contacts_.size(), 20);
  std::vector<int> answersBefore;
  for (std::size_t i = 0; i < probes; ++i) {
    const Contact& c = contacts_[contacts_.size() - 1 - i];
    answersBefore.push_back(c.answers);
    web_.Write(c.phone, "Cliente", "1");
  }
  const int polls = web_.UnreadPolls();
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadPolls() >= polls + 5; }, 30));
  ASSERT_TRUE(WaitFor([&] { return web_.UnreadChats() == 0; }, 30)) << "the probes were not read";
  WaitFor([] { return false; }, 1);
  ReadSent();
  for (std::size_t i = 0; i < probes; ++i)
    EXPECT_EQ(contacts_[contacts_.size() - 1 - i].answers, answersBefore[i])
        << contacts_[contacts_.size() - 1 - i].phone << " still had its conversation past its interval";

  // Every contact answered, once but where a crash hid the first copy from
  // the page that followed, even those who greeted twice.
  ExpectEveryContactAnswered();

  // One `registros` row per menu and per answer, also across the restart.
  std::map<std::string, int> rows;
  ASSERT_TRUE(WaitFor(
      [&] {
        rows.clear();
        for (const std::string& row :
             database_->Rows("SELECT id, COUNT(*) FROM " + database_->Table("registros") + " GROUP BY id")) {
          const std::size_t bar = row.find('|');
          rows[row.substr(0, bar)] = std::stoi(row.substr(bar + 1));
        }
        int sum = 0;
        for (const auto& [id, count] : rows) sum += count;
        return sum >= 2 * static_cast<int>(contacts_.size());
      },
      60))
      << "rows missing";
  EXPECT_EQ(rows.size(), contacts_.size());
  int wrongRows = 0;
  for (const Contact& c : contacts_)
    if (rows[ChatId(c.phone)] != 2 && ++wrongRows <= 10)
      ADD_FAILURE() << c.phone << ": " << rows[ChatId(c.phone)] << " rows";

  // Growth over the quiet days, by a straight line over the contacts served.
  std::vector<std::pair<double, double>> program, programFds, programThreads, renderer, rendererFds, shm;
  for (std::size_t i = quietFrom; i < samples_.size(); ++i) {
    const Sample& s = samples_[i];
    const double k = s.contacts / 1000.0;
    program.push_back({k, s.programMb});
    programFds.push_back({k, static_cast<double>(s.programFds)});
    programThreads.push_back({k, static_cast<double>(s.programThreads)});
    renderer.push_back({k, s.rendererMb});
    rendererFds.push_back({k, static_cast<double>(s.rendererFds)});
    shm.push_back({k, static_cast<double>(s.rendererShm)});
  }
  const Sample& first = samples_[quietFrom];
  const Sample& last = samples_.back();
  std::printf(
      "soak: %zu contacts, %zu samples\n"
      "soak: program  %.1f -> %.1f MB, slope %.2f MB per 1000 contacts\n"
      "soak: renderer %.1f -> %.1f MB, slope %.2f MB per 1000 contacts \n"
      "soak: program descriptors %d -> %d (slope %.2f), threads %ld -> %ld (slope %.2f)\n"
      "soak: renderer descriptors %d -> %d (slope %.2f), shared memory %d -> %d (slope %.2f)\n",
      contacts_.size(), samples_.size(), first.programMb, last.programMb, Slope(program), first.rendererMb,
      last.rendererMb, Slope(renderer), first.programFds, last.programFds, Slope(programFds),
      first.programThreads, last.programThreads, Slope(programThreads), first.rendererFds, last.rendererFds,
      Slope(rendererFds), first.rendererShm, last.rendererShm, Slope(shm));
  if (!heldAtRest.empty())
    std::printf("soak: program's allocated bytes at rest %.1f -> %.1f MB, slope %.2f MB per 1000 contacts\n",
                heldAtRest.front().second, heldAtRest.back().second, Slope(heldAtRest));
  std::fflush(stdout);

  // MB per thousand contacts. The sanitized build of the test command keeps
  // freed memory in its quarantine and in size classes grown at the busiest
  // moment (more of them on a loaded machine, where more work is in flight
  // at once); the resident size counts it, so the program is held to what
  // its allocator has handed out and not had back, at rest. scripts/soak
  // holds a long run to the target.
  const double bound = EnvInt("TMX_SOAK_MB_PER_1000", 25);
  if (kAllocatorAnswers) {
    EXPECT_LT(Slope(heldAtRest), bound) << "the program's memory grows per contact";
  }
  EXPECT_LT(Slope(renderer), bound) << "the renderer's memory grows per contact";
  // Threads and the renderer's descriptors come and go with the work in
  // flight, several at a time: none may stay behind. What is left open when
  // the work has closed its own (the least of a few samples) is the same at
  // the end of the week as after the outages. The program's descriptors are
  // told by whose they are.
  const std::size_t few =
      std::max<std::size_t>(1, std::min<std::size_t>(8, (samples_.size() - connectedFrom) / 4));
  const auto early = [&](auto field) { return Floor(samples_, connectedFrom, connectedFrom + few, field); };
  const auto late = [&](auto field) { return Floor(samples_, samples_.size() - few, samples_.size(), field); };
  std::printf("soak: least over %zu samples: program descriptors %d -> %d, threads %ld -> %ld, renderer "
              "descriptors %d -> %d\n",
              few, early(&Sample::programFds), late(&Sample::programFds), early(&Sample::programThreads),
              late(&Sample::programThreads), early(&Sample::rendererFds), late(&Sample::rendererFds));
  std::fflush(stdout);
  ExpectNoDescriptorKept(earlyRest, lateRest, connectedFrom);
  EXPECT_LE(late(&Sample::programThreads), early(&Sample::programThreads) + 2) << "the program keeps threads";
  EXPECT_LE(late(&Sample::rendererFds), early(&Sample::rendererFds) + 2) << "the renderer keeps descriptors";
  ShutDown();
}

}  // namespace
}  // namespace tmx::test
