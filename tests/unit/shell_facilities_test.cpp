// Downloads, OS information and message dialogs.
#include <fstream>

#include "shell/dialogs.hpp"
#include "shell/downloads.hpp"
#include "shell/os_info.hpp"
#include "shell/shell_internal.hpp"
#include "shell_temp_env.hpp"

namespace corvane_desktop::shell {
namespace {

// The expected names cap the result at 200 bytes. A 300-byte stem with ".csv" keeps its extension
// and is cut to 196 + 4 bytes, while a 31-byte extension (the dot plus 30 'e') is dropped and the
// stem alone is cut to 200.
TEST(DownloadName, IsASanitisedBaseName) {
  const std::string long_stem(300, 'a');
  // 1 + 150 × 2 + 4 = 305 bytes, so this name must be cut, and any cut point inside the stem falls
  // either between or inside a two-byte character.
  const std::string long_utf8 = [] {
    std::string s = "b";
    for (int i = 0; i < 150; ++i) s += "\xc3\xa9";  // two bytes each
    return s + ".csv";
  }();
  struct Case {
    std::string suggested;
    std::string name;
  };
  // Only the last path component survives, with both '/' and '\\' taken as separators. Names that
  // are empty, only dots, only spaces, or end in a separator fall back to "download". The 12-byte
  // case holds a newline, \x01, DEL and a NUL, all of which are removed. Outer spaces are trimmed,
  // but inner ones and a leading dot stay.
  const Case cases[] = {
      {"report.csv", "report.csv"},
      {"../../etc/passwd", "passwd"},
      {"/abs/path/file.txt", "file.txt"},
      {"C:\\Users\\x\\file.txt", "file.txt"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"a/..", "download"},
      {"dir/", "download"},
      {"   ", "download"},
      {std::string("na\nme\x01\x7f\0.txt", 12), "name.txt"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {".hidden", ".hidden"},
      {long_stem + ".csv", std::string(196, 'a') + ".csv"},
      {long_stem + "." + std::string(30, 'e'), std::string(200, 'a')},
  };
  for (const auto& c : cases) {
    // Labels a failing expectation with the input that produced it.
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(sanitize_download_name(c.suggested), c.name);
  }
  // A cut never splits a UTF-8 sequence.
  std::string cut = sanitize_download_name(long_utf8);
  EXPECT_LE(cut.size(), 200u);
  // The extension is kept whole, so every removed byte comes from the stem.
  EXPECT_EQ(cut.substr(cut.size() - 4), ".csv");
  EXPECT_EQ(cut.size() % 2, 1u);  // "b" plus whole two-byte characters plus ".csv"
}

// Checks unique_download_path inside the fixture's temporary root; unique also asserts that the
// result sits directly in root_ and returns only its file name.
class DownloadPathTest : public test::TempEnvTest {
 protected:
  // The ofstream is a temporary, so the file is closed and exists on disk before the next
  // statement runs.
  void touch(const std::string& name) { std::ofstream(root_ / name) << "x"; }
  std::string unique(const std::string& suggested) {
    auto path = unique_download_path(root_, suggested);
    EXPECT_EQ(path.parent_path(), root_);
    return path.filename().string();
  }
};

// A taken name gets " (n)" before its last extension, with n counted up past every name already
// present. "sub/report.csv" is first reduced to its base name, so with report.csv and report
// (1).csv taken it gets (2). A name with no dot, or whose only dot leads, gets the suffix at its
// end.
TEST_F(DownloadPathTest, NeverAnExistingFile) {
  EXPECT_EQ(unique("report.csv"), "report.csv");
  touch("report.csv");
  EXPECT_EQ(unique("report.csv"), "report (1).csv");
  touch("report (1).csv");
  EXPECT_EQ(unique("sub/report.csv"), "report (2).csv");

  touch("archive.tar.gz");
  EXPECT_EQ(unique("archive.tar.gz"), "archive.tar (1).gz");
  touch("README");
  EXPECT_EQ(unique("README"), "README (1)");
  touch(".hidden");
  EXPECT_EQ(unique(".hidden"), ".hidden (1)");
  std::filesystem::create_directory(root_ / "download");
  // ".." falls back to "download", and an existing directory of that name counts as taken.
  EXPECT_EQ(unique(".."), "download (1)");
  std::filesystem::create_symlink(root_ / "missing-target", root_ / "link.txt");
  EXPECT_EQ(unique("link.txt"), "link (1).txt");  // a dangling link is taken too
}

TEST_F(DownloadPathTest, ANameThatCannotBeLookedAtIsAnsweredAtOnce) {
  touch("plain");
  // Below a file (ENOTDIR) and past the name limit (ENAMETOOLONG): no loop, the name as it is.
  EXPECT_EQ(unique_download_path(root_ / "plain", "a.csv"), root_ / "plain" / "a.csv");
  // A 300-byte component is longer than the 255-byte name limit of common Linux file systems.
  const auto too_long = root_ / std::string(300, 'n');
  EXPECT_EQ(unique_download_path(too_long, "a.csv"), too_long / "a.csv");
}

// The codeset after '.' and the modifier after '@' are dropped, and '_' becomes '-'. The C and
// POSIX locales and an empty value give no tag.
TEST(OsLocale, PosixLocaleBecomesABcp47Tag) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"},
      {"pt_BR", "pt-BR"},       {"fr", "fr"},
      {"C", std::nullopt},      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [posix, tag] : cases) {
    SCOPED_TRACE(posix);
    EXPECT_EQ(bcp47_from_posix_locale(posix), tag);
  }
}

// Runs the registered message command with a Reply that stores into answer_, so a dialog's later
// answer is seen through the reference that call returns.
class MessageDialogTest : public test::TempEnvTest {
 protected:
  // Answers what the command answered so far; the dialog may answer later.
  const Answer& call(nlohmann::json args, GtkWindow* window = nullptr) {
    // The placeholder is a string, the same alternative as an error, so index() stays 1 until a
    // reply arrives.
    answer_ = std::string("<no answer>");
    // Set before each call; the second dialog test passes a parent window here.
    main_.window = window;
    webview::PluginCall plugin_call{std::move(args),
                                    Reply([this](Answer a) { answer_ = std::move(a); })};
    table_["plugin:dialog|message"](plugin_call);
    return answer_;
  }
  void SetUp() override {
    test::TempEnvTest::SetUp();
    register_dialog_commands(table_, main_);
  }
  MainWindow main_;
  webview::PluginTable table_;
  Answer answer_;
};

// Each bad argument is answered at once with an error naming the field; an array instead of an
// object names "object". The fragment check also tells a real error apart from the "<no answer>"
// placeholder, which shares index 1.
TEST_F(MessageDialogTest, BadArgumentsAreRefusedBeforeAnyDialog) {
  const std::pair<nlohmann::json, std::string> cases[] = {
      {nlohmann::json::object(), "`message`"},
      {{{"message", 5}}, "`message`"},
      {{{"message", "m"}, {"kind", "fatal"}}, "`kind`"},
      {{{"message", "m"}, {"title", false}}, "`title`"},
      {{{"message", "m"}, {"okLabel", 1}}, "`okLabel`"},
      {nlohmann::json::array(), "object"},
  };
  for (const auto& [args, fragment] : cases) {
    SCOPED_TRACE(args.dump());
    const Answer& answer = call(args);
    ASSERT_EQ(answer.index(), 1u);
    EXPECT_NE(std::get<1>(answer).find(fragment), std::string::npos) << std::get<1>(answer);
  }
}

// Returns the last message dialog among the toplevel windows, or nullptr. The list holds no extra
// references to its windows, so only the list itself is freed.
GtkDialog* open_dialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data)) found = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

TEST_F(MessageDialogTest, AnswersNullOnceClosedAlsoWithItsParent) {
  // Dialogs need a display; without one the test is skipped rather than failed.
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  const Answer& answer = call({{"message", "Saved"}, {"title", "Corvane"}, {"kind", "warning"}});
  EXPECT_EQ(answer.index(), 1u);  // open: not answered yet
  GtkDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Corvane");
  // The response is emitted synchronously, so the dialog has closed and given its null answer
  // before the next line.
  gtk_dialog_response(dialog, GTK_RESPONSE_OK);
  EXPECT_EQ(open_dialog(), nullptr);
  ASSERT_EQ(answer.index(), 0u);
  EXPECT_TRUE(std::get<0>(answer).is_null());

  // A dialog destroyed together with its window still answers.
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  call({{"message", "m"}}, GTK_WINDOW(parent));
  ASSERT_NE(open_dialog(), nullptr);
  // Still the placeholder: the dialog stays open and unanswered until its parent is destroyed.
  EXPECT_EQ(answer.index(), 1u);
  gtk_widget_destroy(parent);
  EXPECT_EQ(open_dialog(), nullptr);
  ASSERT_EQ(answer.index(), 0u);
  EXPECT_TRUE(std::get<0>(answer).is_null());
}

}  // namespace
}  // namespace corvane_desktop::shell
