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
#include <filesystem>
#include <fstream>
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
    PumpUntil([&] { return fs::exists(marca_); }, folgaMs);  // rounds of about 1 ms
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
  const std::string terminal = Exportar(20000);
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

}  // namespace
}  // namespace tmx::test
