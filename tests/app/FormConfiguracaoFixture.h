// The settings window of a program started on a chatbot database: the
// database (schema, business name and menu), "ERP.INI", the data module and
// the window shown, with its message boxes, questions and spreadsheet
// opening recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/BotDAO.h"
#include "app/FormConfiguracao.h"
#include "tests/app/AppDatabase.h"
#include "tests/automation/AutomationFakes.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {

// What a failed "Gravar"'s box says first: nothing saved, or the attachment
// alone saved.
inline const std::string kNadaGravado =
    "Não foi possível gravar as configurações; as configurações em vigor e o ERP.INI continuam como estavam.\n";
inline const std::string kSoAnexoGravado =
    "O arquivo anexo foi gravado no ERP.INI e já vale para a próxima resposta. Não foi possível gravar as demais "
    "configurações; as configurações do banco de dados em vigor, o nome e o menu continuam como estavam.\n";

// The caption of the box of a "Gravar" that saved the attachment alone.
inline const std::string kTituloSoAnexo = "Arquivo anexo gravado; demais configurações não gravadas";

class FormConfiguracaoFixture : public ::testing::Test {
 protected:
  // A fresh database on `server` with `menu`.
  void Criar(const ServerAddress& server, const TBotMenu& menu) {
    QtTestApp();
    server_ = server;
    db_ = std::make_unique<ChatbotDatabase>(server_);
    db_->CreateSchema();
    db_->Fill(menu);
  }
  void TearDown() override {
    form_.reset();
    dao_.reset();
    db_.reset();
  }

  // The program started with an "ERP.INI" of `cfg`, and its settings window
  // shown.
  void Abrir(const TBotConfiguracao& cfg) {
    form_.reset();
    dao_.reset();
    WriteErpIni(dir_.File("ERP.INI"), cfg);
    dao_ = std::make_unique<TBotDAO>(nullptr, dir_.File("ERP.INI"), [](const std::string&) {});
    form_ = std::make_unique<TForm_configuracao>(*dao_, nullptr, dir_.File("ERP.INI"));
    form_->Mensagem = [this](const std::string& texto, const std::string& titulo) {
      mensagens_.push_back(texto);
      titulos_.push_back(titulo);
    };
    form_->Pergunta = [this](const std::string& pergunta) {
      perguntas_.push_back(pergunta);
      return resposta_;
    };
    form_->Planilha.Pasta = dir_.Path();
    form_->Planilha.Abrir = [this](const std::string& arquivo) {
      abertos_.push_back(arquivo);
      return true;
    };
    form_->show();
    Esperar();
  }

  // Until the window's database work has ended (it runs off the GUI thread
  // while the window goes on), within the connection's bounds.
  void Esperar() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((form_->Ocupado() || !dao_->Ocioso()) && std::chrono::steady_clock::now() < limite)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    ASSERT_FALSE(form_->Ocupado()) << "the window still waits for the database";
  }

  ServerAddress server_;
  TempDir dir_;
  std::unique_ptr<ChatbotDatabase> db_;
  std::unique_ptr<TBotDAO> dao_;
  std::unique_ptr<TForm_configuracao> form_;
  std::vector<std::string> mensagens_;
  std::vector<std::string> titulos_;  // each box's caption, beside its text
  std::vector<std::string> perguntas_;
  bool resposta_ = true;  // the operator's answer to every question
  std::vector<std::string> abertos_;
};

}  // namespace tmx::test
