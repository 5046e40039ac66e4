// Text fields of the query dataset over a connection whose client character
// set is a Latin-1 one while its controls take UTF-8, so that every text is
// converted on its way from the row to the field and back; the same cases
// for every server. The judge is the server itself: a second connection, in
// UTF-8, inserts the rows and reads what was stored.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "datasets/ZDatasetUtils.h"

namespace tmx::test {

// The two connections of a server and how its Latin-1 one is set.
struct TClientCharset {
  TZConnection& Utf8;
  TZConnection& Latin1;
  std::string Charset;       // the server's name of its Latin-1 character set
  std::string TableOptions;  // ends the table's definition
};

class TClientCharsetCases {
 public:
  // Each case runs with 8-bit text fields in UTF-8 and with wide ones.
  static void TextsTheCharsetHoldsReadAndWriteExactly(const TClientCharset& Server,
                                                      const std::vector<std::string>& Texts) {
    for (const TZControlsCodePage Controls : {cGET_ACP, cCP_UTF16}) {
      SCOPED_TRACE(ControlsName(Controls));
      TClientCharsetCases(Server, Controls).ReadAndWriteEach(Texts);
    }
  }
  static void ATextTheCharsetCannotHoldIsRefused(const TClientCharset& Server, const std::string& Held,
                                                 const std::vector<std::string>& NotHeld) {
    for (const TZControlsCodePage Controls : {cGET_ACP, cCP_UTF16}) {
      for (const std::string& Text : NotHeld) {
        SCOPED_TRACE(ControlsName(Controls) + ": " + Text);
        TClientCharsetCases(Server, Controls).Refuse(Held, Text);
      }
    }
  }

 private:
  static std::string ControlsName(TZControlsCodePage Controls) {
    return Controls == cGET_ACP ? "UTF-8 controls" : "UTF-16 controls";
  }

  // The Latin-1 connection is connected again with its character set and
  // the controls' code page Controls (8-bit text fields in UTF-8, or wide
  // ones); the table's character set holds every character.
  TClientCharsetCases(const TClientCharset& Server, TZControlsCodePage Controls)
      : FUtf8(Server.Utf8), FLatin1(Server.Latin1), FTable("ds_charset_" + std::to_string(::getpid())),
        FFieldType(Controls == cCP_UTF16 ? ftWideString : ftString) {
    FLatin1.Disconnect();
    FLatin1.SetControlsCodePage(Controls);
    TStringList Properties;
    if (Controls == cGET_ACP) Properties.Add("controls_cp=GET_ACP");
    FLatin1.SetProperties(&Properties);
    FLatin1.SetClientCodepage(Server.Charset);
    FLatin1.Connect();
    FUtf8.ExecuteDirect("DROP TABLE IF EXISTS " + FTable);
    FUtf8.ExecuteDirect("CREATE TABLE " + FTable + " (id INT PRIMARY KEY, name VARCHAR(40))" + Server.TableOptions);
  }
  ~TClientCharsetCases() { FUtf8.ExecuteDirect("DROP TABLE IF EXISTS " + FTable); }

  // Each text is read through the Latin-1 connection as the server stored
  // it, and a text written through its field is stored as written.
  void ReadAndWriteEach(const std::vector<std::string>& Texts) {
    for (std::size_t I = 0; I < Texts.size(); ++I)
      FUtf8.ExecuteDirect("INSERT INTO " + FTable + " VALUES (" + std::to_string(I + 1) + ", '" + Texts[I] + "')");
    TZQuery Query;
    OpenOnLatin1(Query);
    ASSERT_EQ(Query.FieldByName("name")->DataType(), FFieldType);
    for (std::size_t I = 0; I < Texts.size(); ++I) {
      SCOPED_TRACE(Texts[I]);
      ASSERT_FALSE(Query.Eof());
      EXPECT_EQ(Query.FieldByName("name")->AsString(), Texts[I]);
      // Each row takes the next row's text (the last one the first's).
      const std::string& Next = Texts[(I + 1) % Texts.size()];
      Query.Edit();
      Query.FieldByName("name")->SetAsString(Next);
      Query.Post();
      EXPECT_EQ(Query.FieldByName("name")->AsString(), Next);
      EXPECT_EQ(StoredName(Query.FieldByName("id")->AsInteger()), Next);
      Query.Next();
    }
  }

  // A text with a character the client's character set cannot hold is
  // refused with an error that names the field, and nothing is lost: the
  // edit goes on with the field's text as it was, and the row on the
  // server keeps its text until a text the set holds is posted.
  void Refuse(const std::string& Held, const std::string& NotHeld) {
    FUtf8.ExecuteDirect("INSERT INTO " + FTable + " VALUES (1, '" + Held + "')");
    TZQuery Query;
    OpenOnLatin1(Query);
    ASSERT_EQ(Query.FieldByName("name")->DataType(), FFieldType);
    Query.Edit();
    try {
      Query.FieldByName("name")->SetAsString(Held + NotHeld);
      ADD_FAILURE() << "the text was taken";
    } catch (const EZDatabaseError& E) {
      EXPECT_NE(std::string(E.what()).find("name"), std::string::npos) << E.what();
    }
    EXPECT_EQ(Query.State(), dsEdit);
    EXPECT_EQ(Query.FieldByName("name")->AsString(), Held);
    // A post now writes the row as it was.
    Query.Post();
    EXPECT_EQ(StoredName(1), Held);
    Query.Edit();
    Query.FieldByName("name")->SetAsString(Held + "!");
    Query.Post();
    EXPECT_EQ(StoredName(1), Held + "!");
  }

  void OpenOnLatin1(TZQuery& Query) {
    Query.SetConnection(&FLatin1);
    Query.SQL().SetText("SELECT id, name FROM " + FTable + " ORDER BY id");
    Query.Open();
  }
  // The row's text as the server gives it to the UTF-8 connection.
  std::string StoredName(int Id) {
    TZQuery Query;
    Query.SetConnection(&FUtf8);
    Query.SQL().SetText("SELECT name FROM " + FTable + " WHERE id = " + std::to_string(Id));
    Query.Open();
    return Query.Eof() ? "<no row>" : Query.FieldByName("name")->AsString();
  }

  TZConnection& FUtf8;
  TZConnection& FLatin1;
  std::string FTable;
  TFieldType FFieldType;
};

}  // namespace tmx::test
