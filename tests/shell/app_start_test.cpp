// The framework's start routine runs the application object's InitInstance
// once, with the program's resources in use, and ends without a loop.
#include <gtest/gtest.h>

#include "dialog_driver.h"
#include "test_dialogs.h"
#include "tolvaruna_resources.h"

using namespace dialog_driver;

namespace {

// Runs one modal dialog inside InitInstance and keeps the outcome in its fields, for the test to
// read once AfxWinMain has returned.
class StartTestApp : public CWinApp {
public:
    StartTestApp() : CWinApp("Start Test") {}

    BOOL InitInstance() override
    {
        ++init_calls;
        AfxEnableControlContainer();
        DrawerTemplateDialog dlg;
        m_pMainWnd = &dlg;
        // Queued before DoModal, which returns only after the window has closed.
        on_next_modal([](ModalWindow& w) {
            EXPECT_EQ(w.caption(), "Tolvaruna");
            w.close_box();
        });
        result = dlg.DoModal();
        // dlg is destroyed on return, so the application must not keep pointing to it.
        m_pMainWnd = nullptr;
        return FALSE;
    }

    int init_calls = 0;
    INT_PTR result = 0;
};

// A static object, so it exists before the first test runs.
StartTestApp theApp;

}  // namespace

TEST(AppStart, RunsInitInstanceOnceWithTheProgramsResources)
{
    char name[] = "tolvaruna";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_EQ(AfxWinMain(&tolvaruna_resources, 1, argv), 0);
    EXPECT_EQ(theApp.init_calls, 1);
    EXPECT_EQ(theApp.result, IDCANCEL);
    EXPECT_EQ(AfxGetResourceHandle(), &tolvaruna_resources);
    EXPECT_EQ(pending_scripts(), 0);
}

TEST(AppStart, StringsAndIconsComeFromTheResourcesInUse)
{
    AfxSetResourceHandle(&tolvaruna_resources);
    // Starts filled, so the first load must replace the text and the failed one must empty it.
    CString text = "stale";
    EXPECT_TRUE(AfxLoadString(IDS_ABOUTBOX, text));
    EXPECT_EQ(text, "&About Tolvaruna...");
    EXPECT_FALSE(AfxLoadString(999, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(theApp.LoadIcon(IDR_MAINFRAME), tolvaruna_resources.find_icon(IDR_MAINFRAME));
    EXPECT_EQ(theApp.LoadIcon(999), nullptr);
}

// Last in this file: the nameless application replaces theApp for good.
TEST(AppStart, ANamelessProgramIsCalledAsItsVersionDataNamesItsExecutable)
{
    // Constructed after theApp and without a name. The expected name has the capital of the
    // version data, not the lower case of argv[0].
    struct NamelessApp : CWinApp {
        BOOL InitInstance() override { return FALSE; }
    } app;
    char name[] = "/usr/local/bin/tolvaruna";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxWinMain(&tolvaruna_resources, 1, argv), 0);
    EXPECT_STREQ(app.m_pszAppName, "Tolvaruna");
}
