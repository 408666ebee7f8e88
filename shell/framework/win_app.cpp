/*
 * Runs a program from its command line to its exit status, and keeps the application object and
 * the resources in use in two file-level pointers. A CWinApp registers itself when constructed, so
 * one must exist before AfxWinMain is called. AfxWinMain publishes the resources, reads the
 * options, settles the name, picks a renderer and calls InitInstance; several of the earlier steps
 * can end the run with a status of their own. The lookups and the message box read the same two
 * pointers and fall back to empty results while they are null.
 */
#include "win_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "active_window.h"
#include "command_line.h"
#include "renderer_choice.h"

namespace {

CWinApp* the_app = nullptr;
HINSTANCE resources_in_use = nullptr;

// Without a name of its own the program is called after its executable: the
// one its version data names, as its windows are titled ("Tolvaruna" from
// "Tolvaruna.EXE"), else the file that runs.
const char* default_app_name(HINSTANCE resources, const char* executable)
{
    // Static because the returned pointer ends up in m_pszAppName and must stay valid after this
    // function returns.
    static std::string stem;
    if (resources && resources->version) {
        for (const VersionString& entry : resources->version->strings) {
            if (std::strcmp(entry.key, "OriginalFilename") != 0 || !*entry.value)
                continue;
            // The first matching entry with a value decides; later ones are not looked at.
            stem = entry.value;
            // Cuts at the first dot. Without one, find gives npos, which min turns into the size,
            // so erase removes nothing instead of throwing. In "Tolvaruna.EXE" the dot is at 9,
            // which leaves nine characters.
            stem.erase(std::min(stem.find('.'), stem.size()));
            return stem.c_str();
        }
    }
    return executable;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)  // void OnHelp()
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName ? lpszAppName : "")
{
    the_app = this;
}

CWinApp::~CWinApp()
{
    // Only the registered object clears the pointer, so destroying an earlier one leaves its
    // successor in place.
    if (the_app == this)
        the_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG)
{
    return FALSE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return resources_in_use ? resources_in_use->find_icon(int(nIDResource)) : nullptr;
}

void CWinApp::OnHelp() {}

// The framework has no windows of its own beyond modal dialogs, so when
// InitInstance returns TRUE there is nothing a message loop could serve: the
// program ends either way.
int AfxWinMain(HINSTANCE resources, int argc, char** argv)
{
    AfxSetResourceHandle(resources);
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    // An empty argument list or a null first entry gives an empty name, never a null pointer.
    // Otherwise the directories are cut off: "/usr/bin/tool" becomes "tool".
    const char* executable = argc > 0 && argv[0] ? argv[0] : "";
    if (const char* slash = std::strrchr(executable, '/'))
        executable = slash + 1;
    StartOptions options;
    // A status here ends the program before any display is probed; no value means the run goes on
    // with options filled in.
    if (const std::optional<int> status = read_command_line(argc, argv, executable, resources, options))
        return *status;
    if (options.folder) {
        if (const std::optional<int> status = enter_start_folder(executable, options.folder))
            return *status;
    }
    // A name given to the constructor wins. This must come before the renderer is made, because
    // the graphical one is handed the name.
    if (!*app->m_pszAppName)
        app->m_pszAppName = default_app_name(resources, executable);
    const RendererChoice choice = choose_renderer(options.terminal, process_surroundings());
    std::unique_ptr<Renderer> chosen;
    switch (choice.kind) {
    case RendererChoice::Kind::Graphical: {
        // The toolkit sees only the program's name, so none of its own
        // options apply.
        char* toolkit_args[] = {const_cast<char*>(executable), nullptr};
        chosen = make_qt_renderer(1, toolkit_args, app->m_pszAppName, resources ? resources->desktop_id : nullptr,
                                  choice.server);
        break;
    }
    case RendererChoice::Kind::Terminal:
        chosen = make_terminal_renderer(executable);
        if (!chosen)
            return 1;
        break;
    case RendererChoice::Kind::None:
        if (options.terminal)
            std::fprintf(stderr, "%s: --terminal needs standard input and output to be a terminal\n", executable);
        else if (choice.wayland_plugin_missing)
            std::fprintf(stderr,
                         "%s: the Wayland compositor answers, but Qt's Wayland plugin is missing (Debian package "
                         "qt6-wayland); no X server answers, and standard input and output are not a terminal\n",
                         executable);
        else
            std::fprintf(stderr,
                         "%s: no graphical display answers (DISPLAY or WAYLAND_DISPLAY), and standard input and "
                         "output are not a terminal\n",
                         executable);
        return 1;
    }
    // The toolkit has its own connection now.
    release_display_probe();
    // The renderer moves into a local that lives until the return, so it outlasts the whole of
    // InitInstance.
    RendererSession session(std::move(chosen));
    app->InitInstance();
    return 0;
}

void AfxEnableControlContainer(void*) {}

CWinApp* AfxGetApp()
{
    return the_app;
}

void AfxSetResourceHandle(HINSTANCE resources)
{
    resources_in_use = resources;
}

HINSTANCE AfxGetResourceHandle()
{
    return resources_in_use;
}

BOOL AfxLoadString(UINT nID, CString& out)
{
    const char* text = resources_in_use ? resources_in_use->find_string(int(nID)) : nullptr;
    // Assigned in both cases, so no earlier text survives a failed lookup. The result tests the
    // pointer, not the text: a string that exists but is empty still gives TRUE.
    out = text ? text : "";
    return text != nullptr;
}

int AfxMessageBox(const char* lpszText)
{
    const char* caption = the_app ? the_app->m_pszAppName : "";
    renderer().message_box(caption, lpszText ? lpszText : "", active_window_peer());
    return IDOK;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return system_icon_size;
    default:
        return 0;
    }
}
