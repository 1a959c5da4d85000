/*
 * Checks how a form lives and goes: created and loaded hidden on first use through Single, shown
 * and activated, unloaded by code or by the close box unless QueryUnload cancels, and deleted only
 * when CollectUnloadedForms runs outside any handler. frmOnce counts its lifecycle callbacks in
 * the global `counts`, which LifecycleTest resets before each test. Two switches in `counts` make
 * Load unload the form or make QueryUnload cancel. frmReentrant covers use of a form during its
 * own creation and load. frmKeys covers key preview and which clicks reach the form itself.
 */
#include <QCloseEvent>
#include <QPushButton>
#include <QWidget>
#include <stdexcept>

#include "platform/forms/controls.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

// lastMode keeps the close mode QueryUnload last received, and is -1 until it runs.
struct Counts {
  int made = 0, gone = 0, loads = 0, unloads = 0, queries = 0, activations = 0;
  int lastMode = -1;
  bool unloadInLoad = false, cancelQuery = false;
};
Counts counts;

class frmOnce : public Form {
 public:
  frmOnce() { ++counts.made; }
  ~frmOnce() override { ++counts.gone; }
  CommandButton cmdOK{*this, "OK"};
  Label lblText{*this};
  // Form_Load overwrites this with Visible(), so false shows that the form was hidden while it
  // loaded.
  bool visibleDuringLoad = true;

 protected:
  void Form_Load() override {
    ++counts.loads;
    visibleDuringLoad = Visible();
    // UnloadingInsideItsOwnLoadLeavesNothingShown relies on this, and checks that the form then
    // stays unloaded even after Show.
    if (counts.unloadInLoad) Unload();
  }
  void Form_QueryUnload(int& cancel, int mode) override {
    ++counts.queries;
    counts.lastMode = mode;
    if (counts.cancelQuery) cancel = 1;
  }
  void Form_Unload(int&) override { ++counts.unloads; }
  void Form_Activate() override { ++counts.activations; }
};

class LifecycleTest : public FormsTest {
 protected:
  // Each test starts from zero counts and both switches off.
  void SetUp() override { counts = {}; }
};

TEST_F(LifecycleTest, CreatedAndLoadedHiddenOnFirstUseThenTheSameInstance) {
  frmOnce& a = Single<frmOnce>();
  EXPECT_EQ(counts.made, 1);
  EXPECT_EQ(counts.loads, 1);
  EXPECT_FALSE(a.visibleDuringLoad);
  EXPECT_FALSE(a.Visible());
  EXPECT_TRUE(IsLoaded<frmOnce>());
  frmOnce& b = Single<frmOnce>();
  // A second Single returns the same object and does not load it again.
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(counts.loads, 1);
  a.Show();
  EXPECT_TRUE(a.Visible());
  // Show fires Activate once.
  EXPECT_EQ(counts.activations, 1);
}

TEST_F(LifecycleTest, AWindowShownWithoutActivatingLeavesTheActiveOneActive) {
  frmOnce& quiet = New<frmOnce>();
  quiet.SetShowWithoutActivating(true);
  quiet.Show();
  EXPECT_TRUE(quiet.Visible());
  // The flag is set on the native window, yet a later SetFocus still activates it.
  EXPECT_TRUE(quiet.Window()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(counts.activations, 0);
  quiet.SetFocus();  // a click or code activates it as any window
  EXPECT_EQ(counts.activations, 1);
}

TEST_F(LifecycleTest, UnloadDestroysAndTheNextUseCreatesAfresh) {
  Single<frmOnce>().lblText.SetCaption("changed");
  // Unload from code returns true when not cancelled, and QueryUnload receives vbFormCode.
  ASSERT_TRUE(Single<frmOnce>().Unload());
  EXPECT_EQ(counts.queries, 1);
  EXPECT_EQ(counts.lastMode, vbFormCode);
  EXPECT_EQ(counts.unloads, 1);
  EXPECT_FALSE(IsLoaded<frmOnce>());
  EXPECT_EQ(IfLoaded<frmOnce>(), nullptr);
  // The destructor runs only here, so `gone` rises only after this call.
  CollectUnloadedForms();
  EXPECT_EQ(counts.gone, 1);

  frmOnce& again = Single<frmOnce>();
  EXPECT_EQ(counts.made, 2);
  EXPECT_EQ(counts.loads, 2);
  EXPECT_EQ(again.lblText.Caption(), "");  // a fresh window, not the old one
}

TEST_F(LifecycleTest, TheCloseBoxUnloadsUnlessQueryUnloadCancels) {
  frmOnce& f = Single<frmOnce>();
  f.Show();
  counts.cancelQuery = true;
  // Closing the window gives QueryUnload vbFormControlMenu. A cancel keeps the form loaded and
  // visible, and Form_Unload never runs.
  f.Window()->close();
  EXPECT_EQ(counts.lastMode, vbFormControlMenu);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(counts.unloads, 0);

  counts.cancelQuery = false;
  f.Window()->close();
  EXPECT_FALSE(IsLoaded<frmOnce>());
  EXPECT_EQ(counts.unloads, 1);
  Single<frmOnce>();
  EXPECT_EQ(counts.made, 2);
}

TEST_F(LifecycleTest, UnloadingInsideItsOwnLoadLeavesNothingShown) {
  counts.unloadInLoad = true;
  frmOnce& f = Single<frmOnce>();
  EXPECT_EQ(f.State(), FormState::Unloaded);
  EXPECT_EQ(counts.unloads, 1);
  f.Show();  // the start routine may still show it: nothing appears
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(IsLoaded<frmOnce>());

  counts.unloadInLoad = false;
  frmOnce& g = Single<frmOnce>();
  EXPECT_TRUE(g.IsLoaded());
  EXPECT_EQ(counts.loads, 2);
}

// A use of the window while it is being created runs its load there; a use during its load
// does not load it a second time.
class frmReentrant : public Form {
 public:
  // The values are static so they survive across instances; the test resets loads itself.
  static inline int loads = 0;
  static inline bool loadedDuringInitialize = false;

 protected:
  void Form_Initialize() override {
    // Using the form while it is still being created loads it at this point, so loads is already 1
    // on return.
    Single<frmReentrant>();
    loadedDuringInitialize = loads == 1;
  }
  void Form_Load() override {
    ++loads;
    // This use during load does not start a second load.
    Single<frmReentrant>();
  }
};

TEST_F(LifecycleTest, UseDuringCreationLoadsOnceAtThatPoint) {
  frmReentrant::loads = 0;
  Single<frmReentrant>();
  EXPECT_EQ(frmReentrant::loads, 1);
  EXPECT_TRUE(frmReentrant::loadedDuringInitialize);
}

TEST_F(LifecycleTest, AHandlerThatUnloadsItsWindowRunsOnSafely) {
  frmOnce& f = Single<frmOnce>();
  f.Show();
  bool ranOn = false;
  f.cmdOK.Click = [&] {
    f.Unload();
    CollectUnloadedForms();  // inside a handler: nothing is deleted yet
    ranOn = counts.gone == 0 && f.State() == FormState::Unloaded;
  };
  // click() goes through the native button, as a user's click does.
  f.cmdOK.Native()->click();
  EXPECT_TRUE(ranOn);
  EXPECT_EQ(counts.gone, 0);
  CollectUnloadedForms();
  EXPECT_EQ(counts.gone, 1);
}

TEST_F(LifecycleTest, NewMakesAnInstancePerUse) {
  frmOnce& a = New<frmOnce>();
  frmOnce& b = New<frmOnce>();
  EXPECT_NE(&a, &b);
  EXPECT_EQ(counts.loads, 2);
  a.Unload();
  EXPECT_TRUE(b.IsLoaded());
  // Forms() lists only loaded forms, so b alone remains after a unloads.
  EXPECT_EQ(Forms().size(), 1u);
}

TEST_F(LifecycleTest, ModalShowReturnsWhenTheScriptedUserClosesIt) {
  std::vector<std::string> seen;
  // The handler stands in for the user: it sees the form already visible and unloads it through
  // OK, which lets Show(true) return.
  SetModalHandler([&](Form& shown) {
    seen.push_back(shown.Visible() ? "visible" : "hidden");
    auto& f = static_cast<frmOnce&>(shown);
    f.cmdOK.Click = [&f] { f.Unload(); };
    f.cmdOK.PerformClick();
  });
  Single<frmOnce>().Show(true);
  EXPECT_EQ(seen, std::vector<std::string>{"visible"});
  EXPECT_FALSE(IsLoaded<frmOnce>());
  EXPECT_EQ(counts.unloads, 1);
}

TEST_F(LifecycleTest, AnUnscriptedModalShowNeverWaitsOffscreen) {
  // Without a modal handler, Show(true) throws logic_error and the form stays hidden.
  EXPECT_THROW(Single<frmOnce>().Show(true), std::logic_error);
  EXPECT_FALSE(Single<frmOnce>().Visible());
}

TEST_F(LifecycleTest, EndProgramDropsEveryWindowWithoutItsClosingSteps) {
  Single<frmOnce>().Show();
  New<frmOnce>();
  // EndProgram drops both forms without QueryUnload or Unload, and their objects are deleted at
  // the next collection.
  EndProgram(3);
  EXPECT_EQ(ProgramEndedWith(), 3);
  EXPECT_TRUE(Forms().empty());
  EXPECT_EQ(counts.unloads, 0);
  EXPECT_EQ(counts.queries, 0);
  CollectUnloadedForms();
  EXPECT_EQ(counts.gone, 2);
}

}  // namespace
}  // namespace kesrow::test

#include <QKeyEvent>
#include <QMouseEvent>

namespace kesrow::test {
namespace {

// A window that closes on any key or on a click on itself or its picture, as a splash does.
class frmKeys : public Form {
 public:
  frmKeys() {
    // Key preview hands each key to Form_KeyPress before the focused control gets it.
    SetKeyPreview(true);
    lblTitle.Move(0, 0, 1500, 300);
    lblTitle.Click = [this] { events.push_back("label click"); };
    cmdGo.Move(0, 600, 1000, 300);
  }
  Label lblTitle{*this, "Kesrow Mail"};
  CommandButton cmdGo{*this, "Go"};
  std::vector<std::string> events;

 protected:
  void Form_KeyPress(int& keyAscii) override {
    events.push_back("key " + std::to_string(keyAscii));
    if (keyAscii == 'x') keyAscii = 0;
  }
  void Form_Click() override { events.push_back("form click"); }
};

TEST_F(LifecycleTest, KeyPreviewSeesKeysFirstAndClicksBelongToWhatWasClicked) {
  frmKeys& f = Single<frmKeys>();
  f.Show();
  f.cmdGo.SetFocus();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(f.cmdGo.Widget(), &a);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(f.cmdGo.Widget(), &x);
  ClickAt(f.lblTitle.Widget(), QPoint(5, 5));
  ClickAt(f.ClientWidget(), QPoint(150, 10));
  // 97 and 120 are the codes of "a" and "x". The label click goes to the label only, and the click
  // on the bare client area at (150, 10) reaches Form_Click.
  EXPECT_EQ(f.events, (std::vector<std::string>{"key 97", "key 120", "label click", "form click"}));
}

}  // namespace
}  // namespace kesrow::test
