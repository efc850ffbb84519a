// The GTK back end's file dialogs, printing and dropped files on a virtual display (these
// tests run under xvfb-run). The dialogs are driven from inside the process: a GLib timeout
// finds the dialog on screen, fills it in as a person would and answers it, while the
// program's own message loop (with a running timer) keeps turning underneath.
#include "platform/backend/DesktopTheme.h"
#include "platform/backend/GtkBackend.h"
#include "platform/backend/GtkFileDialogHost.h"
#include "platform/backend/GtkPrinterHost.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/OwnEnvironment.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/shell/DropFiles.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/Printing.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowHost.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "RunTool.h"

using platformtest::RunTool;

namespace {

std::string G(std::string_view utf8) { return codepage::Utf8ToGbk(utf8); }

std::string Folder(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const std::string dir = std::string(out ? out : "/tmp") + "/gtkshell-" + std::to_string(::getpid()) + "-" + name;
    gchar* quoted = g_shell_quote(dir.c_str());
    std::system((std::string("rm -rf ") + quoted).c_str());
    g_free(quoted);
    g_mkdir_with_parents(dir.c_str(), 0700);
    return dir;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// The window that owns the dialogs: it counts its timer ticks and keeps every drop it gets.
struct OwnerLog {
    int ticks = 0;
    std::vector<std::string> dropped;  // code page 936
    POINT dropPoint{-1, -1};
    HWND dropReceiver = nullptr;
    int leftDowns = 0;
    int leftUps = 0;
};
OwnerLog g_log;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        ++g_log.ticks;
        return 0;
    }
    if (message == WM_LBUTTONDOWN)
        ++g_log.leftDowns;
    if (message == WM_LBUTTONUP)
        ++g_log.leftUps;
    if (message == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::string path(DragQueryFile(drop, i, nullptr, 0), '\0');
            DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
            g_log.dropped.push_back(path);
        }
        DragQueryPoint(drop, &g_log.dropPoint);
        g_log.dropReceiver = hwnd;
        DragFinish(drop);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Calls `step` every 20 ms on the GLib main context until it says it is done; gives up
// (cancelling whatever dialog is up) after two minutes so a test fails instead of hanging
// (other tests run beside these, and a loaded machine is slow to show a dialog).
class Driver {
public:
    using Step = std::function<bool()>;
    explicit Driver(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
        m_source = g_timeout_add(20, &Driver::Tick, this);
    }
    ~Driver()
    {
        if (m_source)
            g_source_remove(m_source);
    }
    bool Finished() const { return m_next == m_steps.size(); }
    bool TimedOut() const { return m_timedOut; }

private:
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<Driver*>(data);
        if (self->m_next < self->m_steps.size() && self->m_steps[self->m_next]())
            ++self->m_next;
        if (self->Finished()) {
            self->m_source = 0;
            return G_SOURCE_REMOVE;
        }
        if (g_get_monotonic_time() > self->m_deadline) {
            self->m_timedOut = true;
            std::fprintf(stderr, "driver: gave up at step %zu of %zu\n", self->m_next, self->m_steps.size());
            for (GtkWidget* dialog : OpenDialogs())
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            self->m_source = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

public:
    static std::vector<GtkWidget*> OpenDialogs()
    {
        std::vector<GtkWidget*> dialogs;
        GList* tops = gtk_window_list_toplevels();
        for (GList* item = tops; item; item = item->next) {
            auto* widget = static_cast<GtkWidget*>(item->data);
            if (GTK_IS_DIALOG(widget) && gtk_widget_get_mapped(widget))
                dialogs.push_back(widget);
        }
        g_list_free(tops);
        return dialogs;
    }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    guint m_source = 0;
    gint64 m_deadline = 0;
    bool m_timedOut = false;
};

template <typename Type>
Type* Find(GType type)
{
    for (GtkWidget* dialog : Driver::OpenDialogs()) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(dialog, type))
            return reinterpret_cast<Type*>(dialog);
    }
    return nullptr;
}

GtkFileChooser* Chooser() { return Find<GtkFileChooser>(GTK_TYPE_FILE_CHOOSER_DIALOG); }

std::string Owned(gchar* text)
{
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

std::set<std::string> ChosenNames(GtkFileChooser* chooser)
{
    std::set<std::string> names;
    GSList* list = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = list; item; item = item->next)
        names.insert(Owned(static_cast<gchar*>(item->data)));
    g_slist_free(list);
    return names;
}

// Whether the dialog answered under this mark is still on screen. The mark is kept on the
// widget itself, not its address: the dialog that follows (the folder choice asked again) may
// be made at the address of the one just destroyed.
bool MarkedOpen(int mark)
{
    for (GtkWidget* dialog : Driver::OpenDialogs()) {
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "brellix-answered")) == mark)
            return true;
    }
    return false;
}

// Answers the chooser with `response` and waits until it has gone (the chooser may check the
// answer before it lets the dialog end).
Driver::Step Respond(int response)
{
    static int marks = 0;
    const int mark = ++marks;
    auto answered = std::make_shared<bool>(false);
    return [response, mark, answered] {
        if (*answered)
            return !MarkedOpen(mark);
        GtkFileChooser* chooser = Chooser();
        if (!chooser)
            return false;
        g_object_set_data(G_OBJECT(chooser), "brellix-answered", GINT_TO_POINTER(mark));
        *answered = true;
        gtk_dialog_response(GTK_DIALOG(chooser), response);
        return false;
    };
}

void FindTreeViews(GtkWidget* widget, gpointer found)
{
    if (GTK_IS_TREE_VIEW(widget))
        static_cast<std::vector<GtkTreeView*>*>(found)->push_back(GTK_TREE_VIEW(widget));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), FindTreeViews, found);
}

// Selects the rows of the chooser's file list that show these files, as a person would with
// the Ctrl key held (the chooser's own select call replaces the selection each time).
void SelectRows(GtkFileChooser* chooser, const std::set<std::string>& paths)
{
    std::vector<GtkTreeView*> views;
    FindTreeViews(GTK_WIDGET(chooser), &views);
    for (GtkTreeView* view : views) {
        GtkTreeModel* model = gtk_tree_view_get_model(view);
        if (!model)
            continue;
        int fileColumn = -1;
        for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
            if (gtk_tree_model_get_column_type(model, column) == G_TYPE_FILE)
                fileColumn = column;
        }
        if (fileColumn < 0)
            continue;
        GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
        GtkTreeIter row;
        for (bool more = gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row)) {
            GFile* file = nullptr;
            gtk_tree_model_get(model, &row, fileColumn, &file, -1);
            if (!file)
                continue;
            if (paths.count(Owned(g_file_get_path(file))))
                gtk_tree_selection_select_iter(selection, &row);
            g_object_unref(file);
        }
    }
}

// Selects files (or a folder) in the chooser, again now and then while the chooser is still
// loading the folder, until it reports exactly them.
Driver::Step Select(std::vector<std::string> paths)
{
    auto tries = std::make_shared<int>(0);
    return [paths, tries] {
        GtkFileChooser* chooser = Chooser();
        if (!chooser)
            return false;
        if (ChosenNames(chooser) == std::set<std::string>(paths.begin(), paths.end()))
            return true;
        if ((*tries)++ % 10 == 0) {
            gtk_file_chooser_unselect_all(chooser);
            if (paths.size() == 1) {
                gtk_file_chooser_select_filename(chooser, paths[0].c_str());
            } else {
                SelectRows(chooser, std::set<std::string>(paths.begin(), paths.end()));
            }
        }
        return false;
    };
}

Driver::Step Name(std::string name)
{
    return [name] {
        GtkFileChooser* chooser = Chooser();
        if (!chooser)
            return false;
        gtk_file_chooser_set_current_name(chooser, name.c_str());
        return true;
    };
}

Driver::Step WaitForTicks(int ticks)
{
    return [ticks] { return g_log.ticks >= ticks; };
}

// GTK's and GObject's complaints while a test runs (a widget used after it was destroyed, a
// signal on a finished object): each is a fault of the back end.
std::vector<std::string> g_complaints;

void KeepComplaint(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer)
{
    g_complaints.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
}

class GtkShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool listening = [] {
            for (const char* domain : {"Gtk", "Gdk", "GLib-GObject"})
                g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), KeepComplaint,
                                  nullptr);
            return true;
        }();
        ASSERT_TRUE(listening);
        g_complaints.clear();
        // The print dialog keeps its choices beside the profile: a folder of the test's own.
        profileFolder = Folder("profile");
        ::setenv("BRELLIX_PROFILE", (profileFolder + "/brellix.ini").c_str(), 1);
        std::string error;
        backend = gtkbackend::GtkBackend::Start(error);
        ASSERT_TRUE(backend) << error << " (these tests need a display: they run under xvfb-run)";
        WNDCLASS wc;
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "GtkShellOwner";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        if (!GetClassInfo(nullptr, wc.lpszClassName, nullptr))
            RegisterClass(&wc);
        g_log = OwnerLog{};
        owner = CreateWindowEx(0, "GtkShellOwner", "owner", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_TRUE(owner);
        ShowWindow(owner, SW_SHOW);
        SetTimer(owner, 1, 10, nullptr);
        char* here = ::getcwd(nullptr, 0);
        startFolder = here;
        std::free(here);
    }

    void TearDown() override
    {
        if (owner)
            DestroyWindow(owner);
        char* here = ::getcwd(nullptr, 0);
        EXPECT_EQ(std::string(here), startFolder) << "a dialog changed the current folder";
        std::free(here);
        backend.reset();
        for (const std::string& complaint : g_complaints)
            ADD_FAILURE() << complaint;
    }

    // An OPENFILENAME with a result buffer; texts in code page 936.
    struct FileRequest {
        std::string filter;  // '|'-separated here, turned into the zero-separated form
        std::string initialDir;
        std::string title;
        std::string defExt;
        std::vector<char> buffer = std::vector<char>(4096, '\0');
        OPENFILENAME ofn;

        OPENFILENAME& Build(HWND owner, DWORD flags)
        {
            for (char& c : filter) {
                if (c == '|')
                    c = '\0';
            }
            filter.push_back('\0');
            ofn = OPENFILENAME{};
            ofn.hwndOwner = owner;
            ofn.lpstrFilter = filter.c_str();
            ofn.nFilterIndex = 1;
            ofn.lpstrFile = buffer.data();
            ofn.nMaxFile = static_cast<DWORD>(buffer.size());
            ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
            ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
            ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
            ofn.Flags = flags;
            return ofn;
        }

        // The zero-separated names of the result.
        std::vector<std::string> Result() const
        {
            std::vector<std::string> parts;
            for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
                parts.emplace_back(p);
            return parts;
        }
    };

    std::unique_ptr<gtkbackend::GtkBackend> backend;
    HWND owner = nullptr;
    std::string startFolder;
    std::string profileFolder;
};

TEST_F(GtkShell, OpenOneFileWhileTheProgramKeepsRunning)
{
    const std::string dir = Folder("open-one");
    Touch(dir + "/map.tmap");
    Touch(dir + "/notes.txt");
    FileRequest request;
    request.filter = G("思维导图(*.tmap)|*.tmap|所有文件(*.*)|*.*|");
    request.initialDir = G(dir);
    request.title = G("打开导图");
    request.Build(owner, OFN_HIDEREADONLY | OFN_NOCHANGEDIR).nFilterIndex = 2;

    std::string seenTitle, seenFolder, seenFilter;
    bool ownerDisabled = false;
    Driver driver({[&] {
                       GtkFileChooser* chooser = Chooser();
                       if (!chooser)
                           return false;
                       seenTitle = gtk_window_get_title(GTK_WINDOW(chooser));
                       seenFolder = Owned(gtk_file_chooser_get_current_folder(chooser));
                       GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
                       seenFilter = filter ? gtk_file_filter_get_name(filter) : "";
                       ownerDisabled = !IsWindowEnabled(owner);
                       return !seenFolder.empty();
                   },
                   WaitForTicks(5), Select({dir + "/map.tmap"}), Respond(GTK_RESPONSE_ACCEPT)});
    ASSERT_TRUE(GetOpenFileName(&request.ofn));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(seenTitle, "打开导图");
    EXPECT_EQ(seenFolder, dir);
    EXPECT_EQ(seenFilter, "所有文件(*.*)");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_GE(g_log.ticks, 5) << "timers stopped while the dialog was up";
    EXPECT_EQ(request.Result(), std::vector<std::string>{G(dir + "/map.tmap")});
    EXPECT_EQ(request.ofn.nFilterIndex, 2u);
    EXPECT_EQ(request.ofn.nFileOffset, G(dir).size() + 1);
}

TEST_F(GtkShell, OpenSeveralFilesWithChineseNames)
{
    const std::string dir = Folder("open-several");
    const std::string first = dir + "/中文名字.tmap";
    const std::string second = dir + "/second.TMAP";
    Touch(first);
    Touch(second);
    Touch(dir + "/other.txt");
    FileRequest request;
    request.filter = G("思维导图(*.tmap)|*.tmap|");
    request.initialDir = G(dir);
    request.Build(owner, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);

    bool multiple = false;
    Driver driver({[&] {
                       GtkFileChooser* chooser = Chooser();
                       if (chooser)
                           multiple = gtk_file_chooser_get_select_multiple(chooser);
                       return chooser != nullptr;
                   },
                   Select({first, second}), Respond(GTK_RESPONSE_ACCEPT)});
    ASSERT_TRUE(GetOpenFileName(&request.ofn));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(multiple);
    const std::vector<std::string> parts = request.Result();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], G(dir));
    EXPECT_EQ(std::set<std::string>(parts.begin() + 1, parts.end()),
              (std::set<std::string>{G("中文名字.tmap"), "second.TMAP"}));
    EXPECT_EQ(request.ofn.nFilterIndex, 1u);
}

TEST_F(GtkShell, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    const std::string dir = Folder("save");
    Touch(dir + "/已有.tmap");
    FileRequest request;
    request.filter = G("思维导图(*.tmap)|*.tmap|");
    request.initialDir = G(dir);
    request.defExt = "tmap";
    std::strcpy(request.buffer.data(), G("导出").c_str());
    request.Build(owner, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);

    std::string offeredName, question;
    Driver driver({[&] {
                       GtkFileChooser* chooser = Chooser();
                       if (!chooser)
                           return false;
                       offeredName = Owned(gtk_file_chooser_get_current_name(chooser));
                       return true;
                   },
                   Name("已有"),
                   [] {  // the question comes before the chooser ends
                       gtk_dialog_response(GTK_DIALOG(Chooser()), GTK_RESPONSE_ACCEPT);
                       return true;
                   },
                   [&] {  // the file with the added extension exists: the question comes; say No
                       GtkMessageDialog* box = Find<GtkMessageDialog>(GTK_TYPE_MESSAGE_DIALOG);
                       if (!box)
                           return false;
                       gchar* text = nullptr;
                       g_object_get(box, "text", &text, nullptr);
                       question = Owned(text);
                       gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
                       return true;
                   },
                   [&] { return Find<GtkMessageDialog>(GTK_TYPE_MESSAGE_DIALOG) == nullptr; },
                   Name("报告"), Respond(GTK_RESPONSE_ACCEPT)});
    ASSERT_TRUE(GetSaveFileName(&request.ofn));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(offeredName, "导出");
    EXPECT_NE(question.find("已有.tmap"), std::string::npos) << question;
    EXPECT_EQ(request.Result(), std::vector<std::string>{G(dir + "/报告.tmap")});
    EXPECT_EQ(request.ofn.nFileExtension, G(dir + "/报告.").size());
}

TEST_F(GtkShell, FolderChoiceOffersHistoryAndAsksAgainWhenRefused)
{
    const std::string dir = Folder("folder");
    const std::string refused = dir + "/导出一";
    const std::string accepted = dir + "/导出二";
    const std::string history = dir + "/以前";
    for (const std::string& folder : {refused, accepted, history})
        g_mkdir_with_parents(folder.c_str(), 0700);

    std::vector<std::string> shortcuts, startFolders;
    // GTK settles a new chooser's folder asynchronously: take it once it has read the same
    // for a few ticks in a row.
    std::string lastSeen;
    int sameReads = 0;
    auto look = [&] {
        GtkFileChooser* chooser = Chooser();
        if (!chooser || gtk_file_chooser_get_action(chooser) != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER)
            return false;
        const std::string folder = Owned(gtk_file_chooser_get_current_folder(chooser));
        sameReads = folder == lastSeen ? sameReads + 1 : 0;
        lastSeen = folder;
        if (folder.empty() || sameReads < 5)
            return false;
        lastSeen.clear();
        sameReads = 0;
        startFolders.push_back(folder);
        GSList* list = gtk_file_chooser_list_shortcut_folders(chooser);
        shortcuts.clear();
        for (GSList* item = list; item; item = item->next)
            shortcuts.push_back(Owned(static_cast<gchar*>(item->data)));
        g_slist_free(list);
        return true;
    };
    Driver driver({look, Select({refused}), Respond(GTK_RESPONSE_ACCEPT), look, Select({accepted}),
                   Respond(GTK_RESPONSE_ACCEPT)});
    std::vector<std::string> asked;
    std::string chosen;
    ASSERT_TRUE(shell::ChooseFolder(owner, G("选择导出目录"), G(dir), {G(history), G(dir + "/不存在")}, chosen,
                                    [&](const std::string& folder) {
                                        asked.push_back(folder);
                                        return asked.size() > 1;
                                    }));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(chosen, G(accepted));
    EXPECT_EQ(asked, (std::vector<std::string>{G(refused), G(accepted)}));
    // The history is offered (GTK may add the current folder); a folder that is gone is left out.
    EXPECT_EQ(std::count(shortcuts.begin(), shortcuts.end(), history), 1);
    EXPECT_EQ(std::count(shortcuts.begin(), shortcuts.end(), dir + "/不存在"), 0);
    ASSERT_EQ(startFolders.size(), 2u);
    EXPECT_EQ(startFolders[0], dir);
    EXPECT_EQ(startFolders[1], refused);  // asked again where the refused answer was
}

TEST_F(GtkShell, CancelAndCloseGiveNoFile)
{
    const std::string dir = Folder("cancel");
    for (const bool closeBox : {false, true}) {
        FileRequest request;
        request.filter = "All|*.*|";
        request.initialDir = G(dir);
        request.Build(owner, OFN_HIDEREADONLY);
        Driver driver({[&] {
            GtkFileChooser* chooser = Chooser();
            if (!chooser)
                return false;
            if (closeBox)
                gtk_window_close(GTK_WINDOW(chooser));
            else
                gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return true;
        }});
        EXPECT_FALSE(GetOpenFileName(&request.ofn)) << closeBox;
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(request.buffer[0], '\0');
        EXPECT_TRUE(Driver::OpenDialogs().empty());
    }
}

TEST_F(GtkShell, FileDialogsFitTheWorkArea)
{
    // The chooser would size itself by its font, taller than a small screen; on this one it
    // lies wholly inside the work area, buttons and all.
    const std::string dir = Folder("fit");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        FileRequest request;
        request.filter = "All|*.*|";
        request.initialDir = G(dir);
        request.Build(owner, OFN_HIDEREADONLY);
        GdkRectangle frame{}, area{};
        int seen = 0;
        Driver driver({[&] {
                           GtkFileChooser* chooser = Chooser();
                           GdkWindow* window = chooser ? gtk_widget_get_window(GTK_WIDGET(chooser)) : nullptr;
                           if (!window || !gtk_widget_get_mapped(GTK_WIDGET(chooser)))
                               return false;
                           // Measured once it has had time to take the size it asks for.
                           if (++seen < 10)
                               return false;
                           gdk_window_get_frame_extents(window, &frame);
                           GdkDisplay* display = gdk_window_get_display(window);
                           gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(display, window), &area);
                           return true;
                       },
                       Respond(GTK_RESPONSE_CANCEL)});
        if (save)
            EXPECT_FALSE(GetSaveFileName(&request.ofn));
        else
            EXPECT_FALSE(GetOpenFileName(&request.ofn));
        EXPECT_FALSE(driver.TimedOut());
        ASSERT_GT(area.width, 0);
        EXPECT_GT(frame.height, 200);
        EXPECT_GE(frame.x, area.x);
        EXPECT_GE(frame.y, area.y);
        EXPECT_LE(frame.x + frame.width, area.x + area.width);
        EXPECT_LE(frame.y + frame.height, area.y + area.height);
    }
}

TEST(GtkFileFilters, PatternsMatchAsOnTheDesktopTheyWereWrittenFor)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    struct Case {
        const char* patterns;
        std::vector<std::string> globs;
        std::vector<std::pair<const char*, bool>> names;
    };
    const std::vector<Case> cases = {
        {"*.tmap", {"*.[tT][mM][aA][pP]"}, {{"a.tmap", true}, {"B.TMAP", true}, {"a.tmapx", false}, {"tmap", false}}},
        {"*.*", {"*"}, {{"README", true}, {"x.y", true}}},
        {"*.jpg; *.JPEG;;", {"*.[jJ][pP][gG]", "*.[jJ][pP][eE][gG]"}, {{"p.Jpg", true}, {"p.jpeg", true}, {"p.png", false}}},
        {"报告?.xls", {"报告?.[xX][lL][sS]"}, {{"报告1.XLS", true}, {"报告12.xls", false}}},
        {"", {}, {{"a.txt", false}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> globs = gtkbackend::FilterGlobs(c.patterns);
        EXPECT_EQ(globs, c.globs) << c.patterns;
        GtkFileFilter* filter = g_object_ref_sink(gtk_file_filter_new());
        for (const std::string& glob : globs)
            gtk_file_filter_add_pattern(filter, glob.c_str());
        for (const auto& [name, matches] : c.names) {
            GtkFileFilterInfo info{};
            info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
            info.display_name = name;
            EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, matches) << c.patterns << " / " << name;
        }
        g_object_unref(filter);
    }
}

// Paints a page: a coloured block over part of it (page coordinates in device pixels).
void PaintPage(HDC printer, const RECT& block, COLORREF colour)
{
    ASSERT_GT(StartPage(printer), 0);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(printer, &block, brush);
    DeleteObject(brush);
    ASSERT_GT(EndPage(printer), 0);
}

// A PPM (P6) page rendered by pdftoppm.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    static Picture Read(const std::string& path)
    {
        Picture picture;
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> picture.width >> picture.height >> maxValue;
        in.get();
        picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
        return picture;
    }
    // The colour at a point given as a fraction of the page, each channel rounded to a
    // multiple of 16 (the PDF's colour conversion may move a channel by a step or two).
    COLORREF At(double fx, double fy) const
    {
        const std::size_t i = (static_cast<std::size_t>(fy * height) * width + static_cast<std::size_t>(fx * width)) * 3;
        auto level = [](unsigned char c) { return static_cast<BYTE>(std::min(255, (c + 8) / 16 * 16)); };
        return RGB(level(rgb[i]), level(rgb[i + 1]), level(rgb[i + 2]));
    }
};

TEST_F(GtkShell, PrintsRecordedPagesToAPdfWithoutADialog)
{
    const std::string dir = Folder("pdf");
    const std::string pdf = dir + "/两页.pdf";
    backend->Printer().SetPdfOutput(pdf);
    PRINTDLG pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    ASSERT_NE(pd.hDC, nullptr);
    HDC printer = pd.hDC;
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 2480);
    EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 3508);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 300);
    EXPECT_NEAR(GetDeviceCaps(printer, HORZSIZE), 210, 1);  // millimetres
    EXPECT_NEAR(GetDeviceCaps(printer, VERTSIZE), 297, 1);

    DOCINFO info;
    info.lpszDocName = "Quorvane";
    ASSERT_GT(StartDoc(printer, &info), 0);
    PaintPage(printer, RECT{0, 0, 1240, 3508}, RGB(255, 0, 0));     // page 1: left half red
    PaintPage(printer, RECT{0, 1754, 2480, 3508}, RGB(0, 0, 255));  // page 2: lower half blue
    ASSERT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    ASSERT_TRUE(backend->Printer().LastPrintSucceeded()) << backend->Printer().LastError();

    const std::string infoText = RunTool("pdfinfo '" + pdf + "'");
    EXPECT_NE(infoText.find("Pages:           2"), std::string::npos) << infoText;
    EXPECT_NE(infoText.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << infoText;
    RunTool("pdftoppm -r 20 '" + pdf + "' '" + dir + "/page'");
    const Picture first = Picture::Read(dir + "/page-1.ppm");
    const Picture second = Picture::Read(dir + "/page-2.ppm");
    ASSERT_GT(first.width, 100);
    EXPECT_EQ(first.At(0.25, 0.5), RGB(255, 0, 0));
    EXPECT_EQ(first.At(0.75, 0.5), RGB(255, 255, 255));
    EXPECT_EQ(first.At(0.02, 0.02), RGB(255, 0, 0));  // the image fills the page to its edges
    EXPECT_EQ(second.At(0.5, 0.25), RGB(255, 255, 255));
    EXPECT_EQ(second.At(0.5, 0.75), RGB(0, 0, 255));
}

// The desktop's "print to file" printer (its name follows the desktop's language).
std::string FilePrinterName()
{
    std::string name;
    gtk_enumerate_printers(
        [](::GtkPrinter* printer, gpointer data) -> gboolean {
            if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer))
                return FALSE;
            *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
            return TRUE;
        },
        &name, nullptr, TRUE);
    return name;
}

// Answers the next print dialog: the desktop's print-to-file printer writing `pdf`, with the
// choices `choose` makes on the settings; `title` gets the dialog's title.
std::unique_ptr<Driver> AnswerWithFilePrinter(const std::string& printerName, const std::string& pdf,
                                              const std::function<void(GtkPrintSettings*)>& choose,
                                              std::string* title = nullptr)
{
    return std::make_unique<Driver>(std::vector<Driver::Step>{
        [=] {
            GtkPrintUnixDialog* dialog = Find<GtkPrintUnixDialog>(GTK_TYPE_PRINT_UNIX_DIALOG);
            if (!dialog)
                return false;
            if (title)
                *title = gtk_window_get_title(GTK_WINDOW(dialog));
            GtkPrintSettings* settings = gtk_print_settings_new();
            gtk_print_settings_set_printer(settings, printerName.c_str());
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI,
                                   Owned(g_filename_to_uri(pdf.c_str(), nullptr, nullptr)).c_str());
            choose(settings);
            gtk_print_unix_dialog_set_settings(dialog, settings);
            g_object_unref(settings);
            return true;
        },
        [=] {
            GtkPrintUnixDialog* dialog = Find<GtkPrintUnixDialog>(GTK_TYPE_PRINT_UNIX_DIALOG);
            ::GtkPrinter* chosen = dialog ? gtk_print_unix_dialog_get_selected_printer(dialog) : nullptr;
            if (!chosen || printerName != gtk_printer_get_name(chosen))
                return false;
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            return true;
        }});
}

// Prints a document of `pages` pages, "page 1" on the first and so on, through the print dialog
// answered with the desktop's print-to-file printer writing `pdf` and the choices `choose`
// makes on the settings.
void PrintThroughTheDialog(HWND owner, const std::string& pdf, int pages,
                           const std::function<void(GtkPrintSettings*)>& choose)
{
    const std::string printerName = FilePrinterName();
    ASSERT_FALSE(printerName.empty());
    const auto driver = AnswerWithFilePrinter(printerName, pdf, choose);
    PRINTDLG pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_FALSE(driver->TimedOut());
    HDC printer = pd.hDC;
    ASSERT_NE(printer, nullptr);
    DOCINFO info;
    info.lpszDocName = "Pages";
    ASSERT_GT(StartDoc(printer, &info), 0);
    HFONT font = CreatePointFont(240, "Arial", printer);
    for (int page = 1; page <= pages; ++page) {
        ASSERT_GT(StartPage(printer), 0);
        HGDIOBJ old = SelectObject(printer, font);
        const std::string text = "page " + std::to_string(page);
        TextOut(printer, 100, 100, text.c_str(), static_cast<int>(text.size()));
        SelectObject(printer, old);
        ASSERT_GT(EndPage(printer), 0);
    }
    ASSERT_GT(EndDoc(printer), 0);
    DeleteObject(font);
    DeleteDC(printer);
}

TEST_F(GtkShell, PrintDialogChoosesPrintToFileAndThePagesArriveThere)
{
    const std::string dir = Folder("dialog-pdf");
    const std::string pdf = dir + "/dialog.pdf";
    const std::string printerName = FilePrinterName();
    ASSERT_FALSE(printerName.empty());

    std::string title;
    const auto driver = AnswerWithFilePrinter(printerName, pdf, [](GtkPrintSettings*) {}, &title);
    PRINTDLG pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_FALSE(driver->TimedOut());
    EXPECT_EQ(title, "打印");
    EXPECT_GE(pd.nCopies, 1);
    HDC printer = pd.hDC;
    ASSERT_NE(printer, nullptr);
    const int dpi = GetDeviceCaps(printer, LOGPIXELSX);
    const int width = GetDeviceCaps(printer, HORZRES);
    const int height = GetDeviceCaps(printer, VERTRES);
    EXPECT_GE(dpi, 72);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, width);  // portrait
    EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), width * 254 / (10 * dpi));

    DOCINFO info;
    info.lpszDocName = "Quorvane.2";
    ASSERT_GT(StartDoc(printer, &info), 0);
    PaintPage(printer, RECT{0, 0, width, height / 2}, RGB(0, 128, 0));  // upper half green
    ASSERT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    ASSERT_TRUE(backend->Printer().LastPrintSucceeded()) << backend->Printer().LastError();

    const std::string infoText = RunTool("pdfinfo '" + pdf + "'");
    EXPECT_NE(infoText.find("Pages:"), std::string::npos) << infoText;
    RunTool("pdftoppm -r 20 -f 1 -l 1 '" + pdf + "' '" + dir + "/page'");
    const Picture page = Picture::Read(dir + "/page-1.ppm");
    ASSERT_GT(page.width, 100);
    EXPECT_EQ(page.At(0.5, 0.25), RGB(0, 128, 0));  // 128 is a multiple of 16
    EXPECT_EQ(page.At(0.5, 0.75), RGB(255, 255, 255));
}

// The words of each page of a PDF, in page order.
std::vector<std::string> PageTexts(const std::string& pdf)
{
    std::vector<std::string> texts;
    const std::string info = RunTool("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Pages:");
    const int pages = at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
    for (int page = 1; page <= pages; ++page) {
        std::string text = RunTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                                   "' -");
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\f'; }),
                   text.end());
        texts.push_back(text);
    }
    return texts;
}

TEST_F(GtkShell, PrintDialogsPageRangeCopiesCollationAndOrderAreHonoured)
{
    const std::string dir = Folder("dialog-pages");
    struct Case {
        const char* what;
        std::vector<GtkPageRange> ranges;  // counted from 0; none: all pages
        int copies;
        bool collate;
        bool reverse;
        std::vector<std::string> pages;
    };
    const std::vector<Case> cases = {
        {"all pages", {}, 1, false, false, {"page 1", "page 2", "page 3", "page 4"}},
        {"pages 2 to 3", {{1, 2}}, 1, false, false, {"page 2", "page 3"}},
        {"pages 4 and 1", {{3, 3}, {0, 0}}, 1, false, false, {"page 4", "page 1"}},
        {"two collated copies of 2-3", {{1, 2}}, 2, true, false, {"page 2", "page 3", "page 2", "page 3"}},
        {"two copies of 2-3, not collated", {{1, 2}}, 2, false, false, {"page 2", "page 2", "page 3", "page 3"}},
        {"all pages reversed", {}, 1, false, true, {"page 4", "page 3", "page 2", "page 1"}},
    };
    // Every case prints to the same file, removed first: the dialog keeps the file it was
    // last given, and asks before writing over one that exists.
    const std::string pdf = dir + "/printed.pdf";
    for (const Case& c : cases) {
        std::remove(pdf.c_str());
        PrintThroughTheDialog(owner, pdf, 4, [&](GtkPrintSettings* settings) {
            if (!c.ranges.empty()) {
                gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
                gtk_print_settings_set_page_ranges(settings, const_cast<GtkPageRange*>(c.ranges.data()),
                                                   static_cast<gint>(c.ranges.size()));
            }
            gtk_print_settings_set_n_copies(settings, c.copies);
            gtk_print_settings_set_collate(settings, c.collate);
            gtk_print_settings_set_reverse(settings, c.reverse);
        });
        ASSERT_TRUE(backend->Printer().LastPrintSucceeded()) << c.what << ": " << backend->Printer().LastError();
        EXPECT_EQ(PageTexts(pdf), c.pages) << c.what;
        EXPECT_NE(RunTool("pdffonts '" + pdf + "'").find("LiberationSans"), std::string::npos) << c.what;
    }
    // The printer chosen is kept for the next start; which pages to print is not.
    std::ifstream kept(profileFolder + "/print-settings.ini");
    const std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_NE(keptText.find("printer=" + FilePrinterName()), std::string::npos) << keptText;
    EXPECT_EQ(keptText.find("page-ranges"), std::string::npos) << keptText;
}

TEST_F(GtkShell, PrintDialogCancelGivesNoPrinter)
{
    Driver driver({[&] {
        GtkPrintUnixDialog* dialog = Find<GtkPrintUnixDialog>(GTK_TYPE_PRINT_UNIX_DIALOG);
        if (!dialog)
            return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    }});
    PRINTDLG pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDC, nullptr);
    EXPECT_FALSE(driver.TimedOut());
}

void PumpMessages()
{
    for (int i = 0; i < 20; ++i)
        g_main_context_iteration(nullptr, FALSE);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

TEST_F(GtkShell, UriListDropsBecomeDroppedFiles)
{
    HWND child = CreateWindowEx(0, "GtkShellOwner", "", WS_CHILD | WS_VISIBLE, 50, 60, 100, 80, owner, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(child);
    RECT window, client{0, 0, 0, 0};
    GetWindowRect(owner, &window);
    ClientToScreen(owner, reinterpret_cast<POINT*>(&client));
    const POINT origin{client.left - window.left, client.top - window.top};  // client area in the surface
    const std::string list =
        "# dropped by a file manager\r\n"
        "file:///tmp/%E4%B8%AD%E6%96%87/a%20b.txt\r\n"
        "http://example.com/page.html\r\n"
        "file://localhost/tmp/second.png\r\n";

    struct Case {
        const char* what;
        HWND accepting;
        POINT surface;
        bool delivered;
        HWND receiver;
        POINT client;
    };
    const std::vector<Case> cases = {
        {"nobody takes files", nullptr, {origin.x + 10, origin.y + 10}, false, nullptr, {}},
        {"the top-level takes them", owner, {origin.x + 10, origin.y + 20}, true, owner, {10, 20}},
        {"over a child, its parent takes them", owner, {origin.x + 55, origin.y + 65}, true, owner, {55, 65}},
        {"the child takes them itself", child, {origin.x + 55, origin.y + 65}, true, child, {5, 5}},
        {"beside the accepting child", child, {origin.x + 10, origin.y + 10}, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        DragAcceptFiles(owner, c.accepting == owner);
        DragAcceptFiles(child, c.accepting == child);
        g_log = OwnerLog{};
        EXPECT_EQ(backend->AcceptsDropAt(owner, c.surface), c.delivered) << c.what;
        EXPECT_EQ(backend->DropUriList(owner, c.surface, list), c.delivered) << c.what;
        PumpMessages();
        if (!c.delivered) {
            EXPECT_TRUE(g_log.dropped.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(g_log.dropReceiver, c.receiver) << c.what;
        EXPECT_EQ(g_log.dropped, (std::vector<std::string>{G("/tmp/中文/a b.txt"), "/tmp/second.png"})) << c.what;
        EXPECT_EQ(g_log.dropPoint.x, c.client.x) << c.what;
        EXPECT_EQ(g_log.dropPoint.y, c.client.y) << c.what;
    }
    // A list without a local file delivers nothing.
    DragAcceptFiles(owner, TRUE);
    EXPECT_FALSE(backend->DropUriList(owner, origin, "http://example.com/\r\nftp://host/file\r\n"));
    g_log = OwnerLog{};
    PumpMessages();
    EXPECT_TRUE(g_log.dropped.empty());
    // A name with no code page 936 form arrives with '?' and still names the dropped file.
    EXPECT_TRUE(backend->DropUriList(owner, origin, "file:///tmp/%F0%9F%98%80.txt\r\n"));
    PumpMessages();
    ASSERT_EQ(g_log.dropped, (std::vector<std::string>{"/tmp/?.txt"}));
    EXPECT_EQ(files::NativePath(g_log.dropped[0]), "/tmp/\xF0\x9F\x98\x80.txt");
}

void SetDraggedUris(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
{
    gtk_selection_data_set_uris(selection, static_cast<gchar**>(data));
}

// What each end of a drag on the display has seen so far: the press on the source, the drag
// started there (its context), the screen positions a drop site in the program's window was
// told about, the drag's end.
struct DragSeen {
    GtkWidget* top = nullptr;  // the program's window
    bool pressed = false;
    GdkDragContext* context = nullptr;
    std::vector<POINT> motions;
    bool ended = false;
};

gboolean NotePress(GtkWidget*, GdkEventButton*, gpointer data)
{
    static_cast<DragSeen*>(data)->pressed = true;
    return FALSE;
}

void NoteBegin(GtkWidget*, GdkDragContext* context, gpointer data) { static_cast<DragSeen*>(data)->context = context; }

void NoteEnd(GtkWidget*, GdkDragContext*, gpointer data)
{
    auto* seen = static_cast<DragSeen*>(data);
    seen->ended = true;
    seen->context = nullptr;
}

// Where a point of a widget is on the screen.
POINT OnScreen(GtkWidget* widget, int x, int y)
{
    gint left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &left, &top);
    if (!gtk_widget_get_has_window(widget)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        left += allocation.x;
        top += allocation.y;
    }
    return POINT{left + x, top + y};
}

// Runs at every drag-motion emission, before the handlers (the drop site's own handler takes the
// signal, so a handler connected after it would never run).
gboolean NoteMotion(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    auto* seen = static_cast<DragSeen*>(data);
    if (count < 4)
        return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (widget && gtk_widget_get_toplevel(widget) == seen->top)
        seen->motions.push_back(OnScreen(widget, g_value_get_int(&values[2]), g_value_get_int(&values[3])));
    return TRUE;
}

// Turns both message loops until `seen` holds or two minutes have passed (a loaded machine is
// slow, but no step of a drag takes that long); says whether it holds.
bool PumpUntil(const std::function<bool()>& seen)
{
    const gint64 limit = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    while (!seen() && g_get_monotonic_time() < limit) {
        gdk_display_sync(gdk_display_get_default());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (!seen())
            g_usleep(5000);
    }
    return seen();
}

// Where the source window and the pointer are on the screen, for a failed step's message.
std::string Whereabouts(GtkWidget* source)
{
    const POINT corner = OnScreen(source, 0, 0);
    gint x = -1, y = -1;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    GdkModifierType state{};
    gdk_device_get_state(gdk_seat_get_pointer(seat), gtk_widget_get_window(source), nullptr, &state);
    GdkWindow* under = gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr);
    const char* over = "another window of this process";
    if (!under)
        over = "no window of this process";
    else if (gdk_window_get_toplevel(under) == gtk_widget_get_window(source))
        over = "the source";
    return "the source at " + std::to_string(corner.x) + "," + std::to_string(corner.y) + ", the pointer at " +
           std::to_string(x) + "," + std::to_string(y) + " over " + over + " with its left button " +
           ((state & GDK_BUTTON1_MASK) ? "down" : "up");
}

// This process's window under the pointer as the X server has it now (a round trip); null over
// another program's window or none.
GdkWindow* WindowUnderPointer()
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr);
}

// Moves the pointer or its button through the X test extension (xdotool with these arguments),
// without waiting: the drag's two ends are this process, which must keep turning meanwhile.
::testing::AssertionResult Pointer(const std::string& arguments)
{
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(("xdotool " + arguments).c_str(), nullptr, &argv, nullptr))
        return ::testing::AssertionFailure() << "can't parse: " << arguments;
    GError* error = nullptr;
    const bool started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
    g_strfreev(argv);
    if (started)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failed = ::testing::AssertionFailure() << (error ? error->message : "xdotool");
    if (error)
        g_error_free(error);
    return failed;
}

// Return (sent through the X test extension) on a name in the chooser's location line answers with
// that file at once, timed from the key: the accept button, which the Return activates and the
// chooser activates again once it has looked the name up, is never seen held pressed, and the
// answer's time is not after the button's first click (the Return's).
TEST_F(GtkShell, ReturnOnATypedNameAnswersAtOnceTimedFromTheKey)
{
    const std::string dir = Folder("typed-name");
    Touch(dir + "/typed.tmap");
    FileRequest request;
    request.filter = G("所有文件(*.*)|*.*|");
    request.initialDir = G(dir);
    request.title = G("键入名字");
    request.Build(owner, OFN_HIDEREADONLY | OFN_NOCHANGEDIR);

    bool heldPressed = false;
    ULONGLONG firstClickAt = 0;
    const auto watchAccept = [&](GtkFileChooser* chooser) {
        GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        heldPressed = heldPressed || (accept && (gtk_widget_get_state_flags(accept) & GTK_STATE_FLAG_ACTIVE));
    };
    const auto location = [](GtkFileChooser* chooser) -> GtkEntry* {
        GtkWidget* focus = chooser ? gtk_window_get_focus(GTK_WINDOW(chooser)) : nullptr;
        return focus && GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
    };
    bool sent = false;
    Driver driver({[&] {
                       GtkFileChooser* chooser = Chooser();
                       if (!chooser || !gtk_widget_get_mapped(GTK_WIDGET(chooser)))
                           return false;
                       GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
                       if (!accept)
                           return false;
                       g_signal_connect_swapped(accept, "clicked", G_CALLBACK(+[](ULONGLONG* at) {
                                                    if (!*at)
                                                        *at = ::GetTickCount64();
                                                }),
                                                &firstClickAt);
                       return static_cast<bool>(
                           Pointer("search --sync --onlyvisible --name ^键入名字$ windowfocus --sync key ctrl+l"));
                   },
                   // The name is put in the location line whole (typed, the line's completion
                   // would race the keys), then Return is pressed in it.
                   [&] {
                       GtkEntry* line = location(Chooser());
                       if (line)
                           gtk_entry_set_text(line, "typed.tmap");
                       return line != nullptr;
                   },
                   [&] {
                       GtkEntry* line = location(Chooser());
                       if (!line || std::string(gtk_entry_get_text(line)) != "typed.tmap")
                           return false;
                       sent = static_cast<bool>(Pointer("key Return"));
                       return true;
                   },
                   [&] {
                       if (GtkFileChooser* chooser = Chooser())
                           watchAccept(chooser);
                       return false;
                   }});
    ASSERT_TRUE(GetOpenFileName(&request.ofn));
    EXPECT_TRUE(sent);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(request.Result(), std::vector<std::string>{G(dir + "/typed.tmap")});
    EXPECT_FALSE(heldPressed) << "the accept button was held pressed before the dialog answered";
    ASSERT_NE(firstClickAt, 0u);
    EXPECT_LE(shell::LastFileDialogAnswerTime(), firstClickAt);
}

// A real drag on the display: a GTK window of another kind offers a file, the pointer (moved
// by xdotool through the X test extension) drags it onto the program's window and lets go.
// Each move waits until the drag's ends have seen the one before: a drag whose button goes up
// before the drag has started, or before the drop site has answered, drops nothing.
TEST_F(GtkShell, FilesDraggedOnTheDisplayArriveAsDroppedFiles)
{
    DragAcceptFiles(owner, TRUE);
    const std::string dir = Folder("drag");
    const std::string file = dir + "/拖放 文件.txt";
    Touch(file);
    std::string uri = Owned(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    gchar* uris[] = {uri.data(), nullptr};

    DragSeen seen;
    GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), box);
    gtk_window_set_default_size(GTK_WINDOW(source), 100, 100);
    gtk_window_move(GTK_WINDOW(source), 600, 40);
    static const GtkTargetEntry uriList[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(SetDraggedUris), uris);
    g_signal_connect(box, "button-press-event", G_CALLBACK(NotePress), &seen);
    g_signal_connect(box, "drag-begin", G_CALLBACK(NoteBegin), &seen);
    g_signal_connect(box, "drag-end", G_CALLBACK(NoteEnd), &seen);
    gtk_widget_show_all(source);
    GtkWidget* ownerWindow = GTK_WIDGET(backend->GtkWindowOf(owner));
    seen.top = ownerWindow;
    const guint motionSignal = g_signal_lookup("drag-motion", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(motionSignal, 0, NoteMotion, &seen, nullptr);
    // The source goes with the test's end, and a button still down is let go first, so that no
    // drag outlives a failed step.
    struct Cleanup {
        DragSeen& seen;
        GtkWidget* source;
        guint signal;
        gulong hook;
        ~Cleanup()
        {
            if (seen.context && Pointer("mouseup 1"))
                PumpUntil([this] { return seen.ended; });
            g_signal_remove_emission_hook(signal, hook);
            gtk_widget_destroy(source);
        }
    } cleanup{seen, source, motionSignal, hook};

    RECT window;
    GetWindowRect(owner, &window);
    const POINT target{window.left + 150, window.top + 150};
    POINT expected = target;
    ScreenToClient(owner, &expected);
    // Both windows on the screen (the X server has mapped them) before the pointer goes there.
    GdkWindow* shownWindows[] = {gtk_widget_get_window(source), gtk_widget_get_window(ownerWindow)};
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(std::begin(shownWindows), std::end(shownWindows), [](GdkWindow* w) {
            return w && !(gdk_window_get_state(w) & GDK_WINDOW_STATE_WITHDRAWN);
        });
    })) << "the windows did not show";

    // The pointer over the source first, as the X server sees it, so that the press goes there
    // (another window on the display's top at that point would take it).
    ASSERT_TRUE(Pointer("mousemove 650 90"));
    ASSERT_TRUE(PumpUntil([&] { return WindowUnderPointer() == gtk_widget_get_window(box); }))
        << "the pointer did not come over the source: " << Whereabouts(source);
    ASSERT_TRUE(Pointer("mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return seen.pressed; })) << "the source saw no press: " << Whereabouts(source);
    // Past the drag threshold inside the source, then outside it: the drag starts.
    ASSERT_TRUE(Pointer("mousemove 640 95 mousemove 500 120"));
    ASSERT_TRUE(PumpUntil([&] { return seen.context != nullptr; })) << "no drag started: " << Whereabouts(source);
    // Near the target, then on it; the drop site is told both, and the copy is offered there.
    ASSERT_TRUE(Pointer("mousemove " + std::to_string(target.x + 5) + " " + std::to_string(target.y) +
                        " mousemove " + std::to_string(target.x) + " " + std::to_string(target.y)));
    ASSERT_TRUE(PumpUntil([&] {
        return !seen.motions.empty() && seen.motions.back().x == target.x && seen.motions.back().y == target.y &&
               seen.context &&
               gdk_drag_context_get_selected_action(seen.context) == GDK_ACTION_COPY;
    })) << "the drop site was not told of the pointer on it (" << seen.motions.size() << " positions)";
    ASSERT_TRUE(Pointer("mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !g_log.dropped.empty(); })) << "nothing was dropped";

    ASSERT_EQ(g_log.dropped, std::vector<std::string>{G(file)});
    EXPECT_EQ(g_log.dropReceiver, owner);
    EXPECT_NEAR(g_log.dropPoint.x, expected.x, 2);
    EXPECT_NEAR(g_log.dropPoint.y, expected.y, 2);
}

// Runs xdotool with these arguments to its end while this process reads nothing: what it does
// reaches the X server, and its events wait unread.
::testing::AssertionResult PointerNow(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    gint status = -1;
    GError* error = nullptr;
    if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error)) {
        ::testing::AssertionResult failed = ::testing::AssertionFailure() << (error ? error->message : command);
        if (error)
            g_error_free(error);
        return failed;
    }
    if (status != 0)
        return ::testing::AssertionFailure() << command << " ended with status " << status;
    return ::testing::AssertionSuccess();
}

// A window move asked for a press the program has read while its release has not been read yet
// (a busy program): the X server has had the release already, so there is no press left to
// move with. The move does not start, and the clicks that follow come to the window as before
// (a move started then would hold the pointer and take them).
TEST_F(GtkShell, AMoveAskedAfterThePressEndedTakesNoLaterClick)
{
    RECT window;
    GetWindowRect(owner, &window);
    const std::string at = std::to_string(window.left + 200) + " " + std::to_string(window.top + 150);
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(backend->GtkWindowOf(owner)));
    ASSERT_TRUE(PumpUntil([&] { return shown && !(gdk_window_get_state(shown) & GDK_WINDOW_STATE_WITHDRAWN); }));
    ASSERT_TRUE(PointerNow("mousemove " + at + " mousedown 1"));
    ASSERT_TRUE(PumpUntil([] { return g_log.leftDowns == 1; })) << "the window saw no press";
    ASSERT_TRUE(PointerNow("mouseup 1"));
    // As a window does on a press where it lets itself be dragged: the press, as far as the
    // program has read, still lasts.
    ASSERT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    SendMessage(owner, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(window.left + 200, window.top + 150));
    ASSERT_TRUE(PumpUntil([] { return g_log.leftUps == 1; })) << "the release was taken";
    ASSERT_TRUE(PointerNow("click 1"));
    EXPECT_TRUE(PumpUntil([] { return g_log.leftDowns == 2 && g_log.leftUps == 2; }))
        << "the next click was taken: " << g_log.leftDowns << " presses, " << g_log.leftUps << " releases";
    RECT after;
    GetWindowRect(owner, &after);
    EXPECT_EQ(after.left, window.left);
    EXPECT_EQ(after.top, window.top);
}

} // namespace

TEST_F(GtkShell, AnOpenMenuClosesWhenAnotherProgramTakesTheFocus)
{
    GtkWindow* ours = backend->GtkWindowOf(owner);
    ASSERT_TRUE(ours);
    // Give our window the focus first (there is no window manager on the virtual display); two
    // minutes at most, as for the other steps here (a loaded machine is slow).
    const gint64 until = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    while (!gtk_window_is_active(ours) && g_get_monotonic_time() < until) {
        gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(ours)), GDK_CURRENT_TIME);
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        g_usleep(20'000);
    }
    ASSERT_TRUE(gtk_window_is_active(ours));

    // A plain GTK window stands for another program's window.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(other), 600, 400);
    gtk_window_set_default_size(GTK_WINDOW(other), 100, 100);
    gtk_widget_show(other);

    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, G("打开").c_str());
    AppendMenu(menu, MF_STRING, 102, G("关闭").c_str());
    bool forced = false;
    gint64 giveUp = 0;
    Driver driver({[&] {
                       if (menus::OpenMenus().empty())
                           return false;
                       gdk_window_focus(gtk_widget_get_window(other), GDK_CURRENT_TIME);
                       giveUp = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
                       return true;
                   },
                   [&] {
                       if (menus::OpenMenus().empty())
                           return true;
                       if (g_get_monotonic_time() < giveUp)
                           return false;
                       forced = true;  // the menu stayed open: close it so the test ends
                       EndMenu();
                       return true;
                   }});
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, owner, nullptr);
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(forced) << "the menu stayed open after the program lost the focus";
    EXPECT_TRUE(menus::OpenMenus().empty());
    DestroyMenu(menu);
    gtk_widget_destroy(other);
}

namespace {

// A child that paints itself red, and what GTK showed of a top-level window at each drawing.
LRESULT RedChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
}

struct Drawings {
    HWND top = nullptr;
    POINT probe{};                     // a point inside the child, in the surface's coordinates
    std::vector<std::uint32_t> shown;  // the surface's pixel there at each drawing
};

gboolean RecordDrawing(GtkWidget*, cairo_t*, gpointer data)
{
    auto* drawings = static_cast<Drawings*>(data);
    const gdi::Surface* surface = window::TopLevelSurface(drawings->top);
    drawings->shown.push_back(surface ? surface->Row(drawings->probe.y)[drawings->probe.x] & 0xFFFFFFu : 0);
    return FALSE;
}

// Runs the program's message loop until nothing is left for it or for GTK.
void Settle()
{
    for (int quiet = 0; quiet < 3;) {
        gdk_display_sync(gdk_display_get_default());
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
            quiet = 0;
        } else if (g_main_context_iteration(nullptr, FALSE)) {
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}

} // namespace

// A window is shown and its frame alone painted at once (ShowWindow, UpdateWindow), as a program
// starts: GTK's first drawing of it already holds its children, and nothing is drawn again.
TEST_F(GtkShell, AShownWindowIsDrawnOnceAndWholeWithItsChildren)
{
    KillTimer(owner, 1);  // nothing else turns the loop while it settles
    WNDCLASS wc;
    wc.lpfnWndProc = &RedChildProc;
    wc.lpszClassName = "GtkShellRedChild";
    if (!GetClassInfo(nullptr, wc.lpszClassName, nullptr))
        RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "GtkShellOwner", "first picture", WS_OVERLAPPEDWINDOW, 60, 60, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(top);
    HWND child = CreateWindowEx(0, "GtkShellRedChild", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, top, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(child);
    Drawings drawings;
    drawings.top = top;
    RECT frame, inChild;
    GetWindowRect(top, &frame);
    GetWindowRect(child, &inChild);
    drawings.probe = POINT{inChild.left - frame.left + 50, inChild.top - frame.top + 40};
    GtkWindow* shown = backend->GtkWindowOf(top);
    ASSERT_TRUE(shown);
    // The window's own drawing, which draws the area that shows the surface.
    g_signal_connect(shown, "draw", G_CALLBACK(RecordDrawing), &drawings);

    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    SetTimer(top, 2, 100, nullptr);  // the wait below wakes now and then to look at the clock
    const gint64 giveUp = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    while (drawings.shown.empty() && g_get_monotonic_time() < giveUp) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            WaitMessage();
    }
    KillTimer(top, 2);
    Settle();

    ASSERT_FALSE(drawings.shown.empty()) << "GTK never drew the window";
    EXPECT_EQ(drawings.shown.front(), 0xFF0000u) << "the first picture lacks the child";
    EXPECT_EQ(drawings.shown.size(), 1u) << "the window was drawn again after its first picture";
    DestroyWindow(top);
}

namespace {

// A child painted in stripes one pixel high and, across them, columns one pixel wide, their
// colours starting from the seed its window keeps: a picture shifted by a pixel anywhere, or
// put from the wrong rows, does not match.
LRESULT StripedChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    const int seed = static_cast<int>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    auto fill = [dc](RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    for (int y = 0; y < client.bottom; ++y)
        fill(RECT{0, y, client.right, y + 1}, RGB((seed + y * 7) & 0xFF, (seed * 3 + y) & 0xFF, 0x40));
    for (int x = 0; x < client.right; x += 5)
        fill(RECT{x, 0, x + 1, client.bottom}, RGB(0x20, (x * 3) & 0xFF, (seed + x) & 0xFF));
    EndPaint(hwnd, &ps);
    return 0;
}

// Where the pixels the display shows of a top-level window (read back from the X server) first
// differ from the window's surface; empty when they are the same throughout.
std::string DisplayAgainstSurface(gtkbackend::GtkBackend& backend, HWND top)
{
    const gdi::Surface* surface = window::TopLevelSurface(top);
    GtkWindow* shown = backend.GtkWindowOf(top);
    if (!surface || !shown)
        return "no surface or no GTK window";
    GdkPixbuf* screen = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(shown)), 0, 0, surface->Width(),
                                                   surface->Height());
    if (!screen)
        return "the display gave no picture of the window";
    const int channels = gdk_pixbuf_get_n_channels(screen);
    const int stride = gdk_pixbuf_get_rowstride(screen);
    const guchar* pixels = gdk_pixbuf_read_pixels(screen);
    std::string difference;
    for (int y = 0; y < surface->Height() && difference.empty(); ++y) {
        for (int x = 0; x < surface->Width(); ++x) {
            const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
            const std::uint32_t onScreen = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            const std::uint32_t inSurface = surface->Pixel(x, y) & 0xFFFFFFu;
            if (onScreen == inSurface)
                continue;
            char text[96];
            std::snprintf(text, sizeof text, "at (%d, %d) the display shows %06X, the surface holds %06X", x, y,
                          static_cast<unsigned>(onScreen), static_cast<unsigned>(inSurface));
            difference = text;
            break;
        }
    }
    g_object_unref(screen);
    return difference;
}

// The difference once the display has caught up: the program's messages and GTK's drawing run
// until the display shows the surface, or for two minutes at most (a loaded machine is slow to
// draw; a wrong picture stays wrong).
std::string SettledDisplayAgainstSurface(gtkbackend::GtkBackend& backend, HWND top)
{
    const gint64 giveUp = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    std::string difference = DisplayAgainstSurface(backend, top);
    while (!difference.empty() && g_get_monotonic_time() < giveUp) {
        Settle();
        g_usleep(20000);
        difference = DisplayAgainstSurface(backend, top);
    }
    return difference;
}

} // namespace

// What the display shows of a window is its surface, pixel for pixel: at its first drawing (a
// window of several megabytes, as a main window is), after one child alone was drawn again (GTK
// then draws that part only, through a double buffer placed over it) and after the window grew.
TEST_F(GtkShell, TheDisplayShowsTheSurfacePixelForPixel)
{
    KillTimer(owner, 1);
    WNDCLASS wc;
    wc.lpfnWndProc = &StripedChildProc;
    wc.lpszClassName = "GtkShellStripedChild";
    if (!GetClassInfo(nullptr, wc.lpszClassName, nullptr))
        RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "GtkShellOwner", "pixels", WS_POPUP | WS_THICKFRAME, 0, 0, 900, 640, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_TRUE(top);
    HWND first = CreateWindowEx(0, "GtkShellStripedChild", "", WS_CHILD | WS_VISIBLE, 13, 17, 301, 203, top, nullptr,
                                nullptr, nullptr);
    HWND second = CreateWindowEx(0, "GtkShellStripedChild", "", WS_CHILD | WS_VISIBLE, 411, 297, 257, 149, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(first && second);
    SetWindowLongPtr(first, GWLP_USERDATA, 11);
    SetWindowLongPtr(second, GWLP_USERDATA, 90);

    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    EXPECT_EQ(SettledDisplayAgainstSurface(*backend, top), "") << "first drawing";

    SetWindowLongPtr(second, GWLP_USERDATA, 150);
    InvalidateRect(second, nullptr, FALSE);
    UpdateWindow(second);
    EXPECT_EQ(SettledDisplayAgainstSurface(*backend, top), "") << "one child drawn again";

    SetWindowPos(top, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    MoveWindow(second, 600, 450, 257, 149, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(SettledDisplayAgainstSurface(*backend, top), "") << "grown";
    DestroyWindow(top);
}

namespace {

// The padding GTK gives a button: the desktop's theme pads buttons, the empty style sheet the
// program starts GTK with does not.
int ButtonPadding(GtkWidget* button)
{
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    GtkBorder padding{};
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    return padding.left + padding.right;
}

// GTK started as the program starts it: with the empty style sheet, the desktop's theme added
// when GTK's first dialog opens. (A suite of its own: its process starts GTK only here.)
class GtkTheme : public GtkShell {
protected:
    void SetUp() override
    {
        if (!gtkbackend::DesktopTheme::CanStartPlain())
            GTEST_SKIP() << "GTK_THEME, GTK_CSD or a Wayland display is set for this run";
        plainStarted = gtkbackend::DesktopTheme::StartPlain();
        GtkShell::SetUp();
    }

    bool plainStarted = false;
};

} // namespace

TEST_F(GtkTheme, GtkStartsPlainAndItsDialogsGetTheDesktopsTheme)
{
    ASSERT_TRUE(plainStarted);
    // The programs the program starts get the environment it was given, without the empty theme.
    const char* theme = std::getenv("GTK_THEME");
    ASSERT_TRUE(theme);
    for (const std::string& entry : ownenv::ForChildren())
        EXPECT_NE(entry.rfind("GTK_THEME=", 0), 0u) << entry;

    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* button = gtk_button_new_with_label("OK");
    gtk_container_add(GTK_CONTAINER(window), button);
    gtk_widget_show_all(window);
    EXPECT_TRUE(gtkbackend::DesktopTheme::Plain());
    EXPECT_EQ(ButtonPadding(button), 0);

    const std::string dir = Folder("theme");
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "second dialog" : "first dialog");
        FileRequest request;
        request.filter = "All|*.*|";
        request.initialDir = G(dir);
        request.Build(owner, OFN_HIDEREADONLY);
        int chooserPadding = -1;
        Driver driver({[&] {
                           GtkFileChooser* chooser = Chooser();
                           if (!chooser || !gtk_widget_get_mapped(GTK_WIDGET(chooser)))
                               return false;
                           GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
                           chooserPadding = cancel ? ButtonPadding(cancel) : -1;
                           return true;
                       },
                       Respond(GTK_RESPONSE_CANCEL)});
        EXPECT_FALSE(GetOpenFileName(&request.ofn));
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_GT(chooserPadding, 0);
    }
    EXPECT_FALSE(gtkbackend::DesktopTheme::Plain());
    // Widgets made before the theme came are styled by it too. The theme moves a restyled
    // button's padding to its new value over a short transition: wait for it to get there.
    const int themed = ButtonPadding(gtk_button_new_with_label("OK"));
    for (int tries = 0; tries < 300 && ButtonPadding(button) != themed; ++tries) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(10 * 1000);
    }
    EXPECT_EQ(ButtonPadding(button), themed);
    EXPECT_GT(ButtonPadding(button), 0);
    gtk_widget_destroy(window);
}

// Whether GTK may start with the empty theme: not when the user names a theme, nor when GTK
// draws the windows' title bars itself (Wayland, or GTK_CSD=1), as those come from the theme.
TEST(GtkThemeChoice, EmptyThemeOnlyWhereTheDesktopDrawsTheTitleBars)
{
    const char* names[] = {"GTK_THEME", "GTK_CSD", "WAYLAND_DISPLAY", "GDK_BACKEND"};
    std::vector<std::optional<std::string>> kept;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    struct Case {
        const char* theme;
        const char* csd;
        const char* wayland;
        const char* backend;
        bool plain;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},
        {"", nullptr, "", nullptr, true},
        {"Adwaita:dark", nullptr, nullptr, nullptr, false},
        {nullptr, "1", nullptr, nullptr, false},
        {nullptr, "0", nullptr, nullptr, true},
        {nullptr, nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "wayland-0", "wayland,x11", false},
        {nullptr, nullptr, "wayland-0", "x11", true},
        {nullptr, nullptr, "wayland-0", "x11,wayland", true},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.theme, c.csd, c.wayland, c.backend};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        EXPECT_EQ(gtkbackend::DesktopTheme::CanStartPlain(), c.plain)
            << (c.theme ? c.theme : "-") << ' ' << (c.csd ? c.csd : "-") << ' ' << (c.wayland ? c.wayland : "-") << ' '
            << (c.backend ? c.backend : "-");
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        if (kept[i])
            ::setenv(names[i], kept[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
