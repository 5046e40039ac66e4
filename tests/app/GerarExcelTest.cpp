// "Exportar" hands the written workbook to the desktop: to the program
// registered for .xlsx files, through the desktop's opener, whose output (a
// program starting prints plenty) goes to the console log and never to the
// program's terminal; with no such program nothing is opened (the opener
// would start a web browser instead) and the window says where the file is.
//
// The desktop here: XDG folders of the test's own (with the system's file
// types), and an opener on PATH that prints 25 lines to each of its streams
// and notes the file it was given.
#include "app/GerarExcel.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "controls/TmxToolEdit.h"
#include "tests/app/FormConfiguracaoFixture.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTipoXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

std::string Ler(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream texto;
  texto << in.rdbuf();
  return texto.str();
}

// The process's standard output and error go to a file while the object
// lives (and for any child started meanwhile that inherits them).
class SaidaCapturada {
 public:
  explicit SaidaCapturada(const std::string& arquivo) : arquivo_(arquivo) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    out_ = ::dup(1);
    err_ = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~SaidaCapturada() { Restaurar(); }
  std::string Restaurar() {
    if (out_ >= 0) {
      std::fflush(stdout);
      std::fflush(stderr);
      ::dup2(out_, 1);
      ::dup2(err_, 2);
      ::close(out_);
      ::close(err_);
      out_ = err_ = -1;
    }
    return Ler(arquivo_);
  }

 private:
  std::string arquivo_;
  int out_ = -1, err_ = -1;
};

class GerarExcelTest : public FormConfiguracaoFixture {
 protected:
  void SetUp() override {
    ServerAddress server;
    ASSERT_TRUE(RequireMySql(server));
    Criar(server, TBotMenu{"Loja", {{1, "Horários", "Das 8 às 18"}}});
    db_->Exec("INSERT INTO " + db_->Table("registros") +
              " (data, hora, id, telefone) VALUES ('2024-08-20','11:30:00','b@c.us','5511000000002')");
    for (const char* pasta : {"bin", "dados", "config", "log"}) fs::create_directories(desktop_.File(pasta));
    // The system's file types, none of its programs.
    fs::create_directory_symlink("/usr/share/mime", desktop_.File("dados/mime"));
    marca_ = desktop_.File("aberto");
    const std::string abridor = desktop_.File("bin/xdg-open");
    std::ofstream(abridor) << "#!/bin/sh\n"
                           << "for i in $(seq 25); do echo \"[abridor] linha $i\"; echo \"[abridor] erro $i\" >&2; done\n"
                           << "echo \"$1\" > '" << marca_ << ".tmp' && mv '" << marca_ << ".tmp' '" << marca_ << "'\n";
    fs::permissions(abridor, fs::perms::owner_all);
    Trocar("PATH", desktop_.File("bin") + ":" + qgetenv("PATH").toStdString());
    Trocar("XDG_DATA_HOME", desktop_.File("dados"));
    Trocar("XDG_DATA_DIRS", desktop_.File("dados"));
    Trocar("XDG_CONFIG_HOME", desktop_.File("config"));
    Trocar("XDG_CONFIG_DIRS", desktop_.File("config"));
    Trocar("XDG_CURRENT_DESKTOP", "");
    engine_.config.logFolder = desktop_.File("log");
    engine_.config.logActive = true;

    Abrir(db_->cfg);
    form_->Planilha.Abrir = AbrirNoDesktop;
    form_->DateEdit1->setFocus();
    QTest::keyClicks(form_->DateEdit1, "01082024");
    QTest::keyClicks(form_->DateEdit2, "31082024");
    form_->Button3Click();
    Esperar();
    ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  }
  void TearDown() override {
    FormConfiguracaoFixture::TearDown();
    for (auto it = ambiente_.rbegin(); it != ambiente_.rend(); ++it) {
      if (it->second.isNull())
        qunsetenv(it->first.c_str());
      else
        qputenv(it->first.c_str(), it->second);
    }
  }

  void Trocar(const char* nome, const std::string& valor) {
    ambiente_.emplace_back(nome, qgetenv(nome));
    qputenv(nome, QByteArray::fromStdString(valor));
  }

  // A spreadsheet program of the desktop, registered for .xlsx files.
  void RegistrarPrograma() {
    fs::create_directories(desktop_.File("dados/applications"));
    std::ofstream(desktop_.File("dados/applications/tmx-planilha.desktop"))
        << "[Desktop Entry]\nType=Application\nName=Planilha\nExec=/bin/true %f\nMimeType=" << kTipoXlsx << ";\n";
    std::ofstream(desktop_.File("config/mimeapps.list"))
        << "[Default Applications]\n" << kTipoXlsx << "=tmx-planilha.desktop\n";
  }

  // "Exportar", with the program's terminal captured until the opener has
  // run (or, when it is not to run, for `folgaMs` more).
  std::string Exportar(int folgaMs) {
    SaidaCapturada saida(desktop_.File("terminal"));
    QTest::mouseClick(form_->Button4, Qt::LeftButton);
    PumpUntil([&] { return fs::exists(marca_); }, folgaMs);  // rounds of at least 1 ms
    return saida.Restaurar();
  }

  std::string LogConsole() const {
    std::string texto;
    for (const fs::directory_entry& entrada : fs::directory_iterator(desktop_.File("log")))
      texto += Ler(entrada.path().string());
    return texto;
  }

  ScopedEngine engine_;
  TempDir desktop_;
  std::string marca_;
  std::vector<std::pair<std::string, QByteArray>> ambiente_;
};

TEST_F(GerarExcelTest, WithoutAProgramForXlsxNothingIsOpenedAndTheWindowSaysWhereTheFileIs) {
  const std::string terminal = Exportar(3000);
  EXPECT_FALSE(fs::exists(marca_)) << "the opener ran: " << Ler(marca_);
  EXPECT_EQ(terminal.find("[abridor]"), std::string::npos) << terminal;
  const std::string arquivo = form_->UltimaPlanilha();
  ASSERT_FALSE(arquivo.empty());
  EXPECT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(mensagens_, std::vector<std::string>{"Planilha gravada em " + arquivo +
                                                 "\nNenhum programa de planilhas (.xlsx) está instalado para "
                                                 "abri-la."});
}

TEST_F(GerarExcelTest, TheOpenersOutputGoesToTheConsoleLogNotToTheTerminal) {
  RegistrarPrograma();
  const std::string terminal = Exportar(120000);  // a ceiling for a hang: the opener is waited for
  const std::string arquivo = form_->UltimaPlanilha();
  ASSERT_TRUE(fs::exists(marca_)) << "the opener never ran; " << (mensagens_.empty() ? "" : mensagens_.back()) << "; " << LogConsole();
  EXPECT_EQ(Ler(marca_), arquivo + "\n");
  EXPECT_EQ(terminal.find("[abridor]"), std::string::npos) << terminal;
  const std::string log = LogConsole();
  EXPECT_NE(log.find("tmx-planilha.desktop"), std::string::npos) << log;
  EXPECT_NE(log.find("[abridor] linha 25"), std::string::npos) << log;
  EXPECT_NE(log.find("[abridor] erro 25"), std::string::npos) << log;
  EXPECT_EQ(mensagens_, std::vector<std::string>{"Planilha gravada em " + arquivo});
}

// The desktop's default program for a type, against the desktop's own query
// tool ("xdg-mime query default", run with the same folders and no time
// bound) over generated desktops: programs in the applications folders
// (flat, as "vendor/name", in a subfolder, or missing), "mimeapps.list"
// files of the configuration and data folders (also the current desktop's
// own), the caches the installed programs registered, and programs that only
// declare the type. TMX_XDG_SEED replays a run, TMX_XDG_CASES sets its size.
//
// A listed program whose file is there but whose Exec program is not is left
// out of the generated desktops: the tool then judges the names after it in
// the list by that file (it keeps the path it found in a global variable),
// which is its own fault.
class DesktopGerado {
 public:
  explicit DesktopGerado(std::mt19937& rng) : rng_(rng) {}

  // Builds the desktop under `raiz` and returns the environment it is read with.
  std::vector<std::pair<std::string, std::string>> Montar(const std::string& raiz, const std::string& tipo) {
    const std::vector<std::string> configs{raiz + "/config", raiz + "/etc1", raiz + "/etc2"};
    const std::vector<std::string> dados{raiz + "/dados", raiz + "/share1", raiz + "/share2"};
    for (const std::string& pasta : configs) fs::create_directories(pasta);
    for (const std::string& pasta : dados) fs::create_directories(pasta + "/applications");
    const std::vector<std::string> nomes{"calc.desktop", "planilha.desktop", "vend-calc.desktop",
                                         "acme-office-sheet.desktop", "zeta.desktop"};
    const std::vector<std::string> tipos{tipo, "application/vnd.ms-excel", "text/plain"};
    for (const std::string& nome : nomes) {
      if (Sorte(4) == 0) continue;  // not installed
      const std::string pasta = dados[Sorte(dados.size())] + "/applications";
      std::string arquivo = pasta + "/" + nome;
      const std::size_t traco = nome.rfind('-');
      const int onde = static_cast<int>(Sorte(3));
      if (onde == 1 && traco != std::string::npos)
        arquivo = pasta + "/" + nome.substr(0, traco) + "/" + nome.substr(traco + 1);
      else if (onde == 2)
        arquivo = pasta + "/sub/" + nome;
      fs::create_directories(fs::path(arquivo).parent_path());
      std::ofstream programa(arquivo);
      programa << "[Desktop Entry]\nType=Application\nName=" << nome
               << "\nExec=" << (Sorte(2) ? "/bin/true" : "true") << " %f\n";
      if (Sorte(2)) programa << "MimeType=" << tipos[Sorte(tipos.size())] << ";\n";
      if (Sorte(3) == 0) programa << "InitialPreference=" << Sorte(4) << "\n";
    }
    auto lista = [&](const std::string& arquivo, const char* secao) {
      if (Sorte(3) != 0) return;
      std::ofstream saida(arquivo);
      for (int i = 0, linhas = static_cast<int>(Sorte(3)) + 1; i < linhas; ++i) {
        saida << (Sorte(3) == 0 ? "[Added Associations]" : secao) << "\n";
        saida << tipos[Sorte(tipos.size())] << "=";
        for (int j = 0, n = static_cast<int>(Sorte(3)) + 1; j < n; ++j)
          saida << nomes[Sorte(nomes.size())] << ";";
        saida << "\n";
      }
    };
    for (const std::string& pasta : configs) {
      lista(pasta + "/mimeapps.list", "[Default Applications]");
      lista(pasta + "/tmx-mimeapps.list", "[Default Applications]");
    }
    for (const std::string& pasta : dados) {
      lista(pasta + "/applications/mimeapps.list", "[Default Applications]");
      lista(pasta + "/applications/mimeinfo.cache", "[MIME Cache]");
      lista(pasta + "/applications/defaults.list", "[Default Applications]");
    }
    return {{"XDG_CONFIG_HOME", configs[0]}, {"XDG_CONFIG_DIRS", configs[1] + ":" + configs[2]},
            {"XDG_DATA_HOME", dados[0]},     {"XDG_DATA_DIRS", dados[1] + ":" + dados[2]},
            {"XDG_CURRENT_DESKTOP", "Tmx"},  {"XDG_MENU_PREFIX", ""}};
  }

 private:
  std::size_t Sorte(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::mt19937& rng_;
};

// What the desktop's query tool answers, with only the desktop's folders in
// its environment (no session to ask another desktop's tools).
std::string RespostaDoDesktop(const std::vector<std::pair<std::string, std::string>>& ambiente,
                              const std::string& tipo) {
  std::string comando = "env -i PATH=/usr/bin:/bin HOME=/nonexistent";
  for (const auto& [nome, valor] : ambiente) comando += " " + nome + "='" + valor + "'";
  comando += " xdg-mime query default '" + tipo + "' 2>/dev/null";
  std::string resposta;
  if (FILE* saida = ::popen(comando.c_str(), "r")) {
    char bloco[512];
    while (std::fgets(bloco, sizeof bloco, saida)) resposta += bloco;
    ::pclose(saida);
  }
  while (!resposta.empty() && (resposta.back() == '\n' || resposta.back() == ' ')) resposta.pop_back();
  return resposta;
}

// Every file of a generated desktop with its text, for a failure's message.
std::string Descrever(const std::string& raiz) {
  std::string texto;
  for (const fs::directory_entry& entrada : fs::recursive_directory_iterator(raiz))
    if (entrada.is_regular_file())
      texto += entrada.path().string().substr(raiz.size()) + ":\n" + Ler(entrada.path().string());
  return texto;
}

TEST(ProgramaPadraoDoDesktopTest, TheDefaultProgramIsTheOneTheDesktopsQueryToolNames) {
  const char* semente = std::getenv("TMX_XDG_SEED");
  const char* casos = std::getenv("TMX_XDG_CASES");
  const unsigned seed = semente ? static_cast<unsigned>(std::strtoul(semente, nullptr, 10)) : 1u;
  const int total = casos ? std::atoi(casos) : 24;
  std::printf("desktop: TMX_XDG_SEED=%u TMX_XDG_CASES=%d\n", seed, total);
  std::mt19937 rng(seed);
  const std::string tipo = kTipoXlsx;
  int vazios = 0;
  for (int caso = 0; caso < total; ++caso) {
    TempDir raiz;
    const auto ambiente = DesktopGerado(rng).Montar(raiz.Path(), tipo);
    const std::string esperado = RespostaDoDesktop(ambiente, tipo);
    std::vector<std::pair<std::string, QByteArray>> antes;
    for (const auto& [nome, valor] : ambiente) {
      antes.emplace_back(nome, qgetenv(nome.c_str()));
      qputenv(nome.c_str(), QByteArray::fromStdString(valor));
    }
    const std::string achado = ProgramaPadraoDoDesktop(tipo);
    for (const auto& [nome, valor] : antes)
      if (valor.isNull())
        qunsetenv(nome.c_str());
      else
        qputenv(nome.c_str(), valor);
    vazios += esperado.empty();
    EXPECT_EQ(achado, esperado) << "case " << caso << " (TMX_XDG_SEED=" << seed << ")\n"
                                << Descrever(raiz.Path());
  }
  // The generated desktops name a program and name none.
  EXPECT_GT(vazios, 0);
  EXPECT_LT(vazios, total);
}

}  // namespace
}  // namespace tmx::test
