#include "shell/window.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/notifmsg.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "app/desktop.h"
#include "base/json.h"
#include "base/thread_annotations.h"
#include "shell/bindings.h"
#include "shell/page_files.h"
#include "shell/stop_signal.h"

namespace pickwell {

namespace {

constexpr const char kTitle[] = "阿岚蹲货 2026";
const wxSize kInitialSize(1180, 800);
const wxSize kMinimumSize(960, 720);
const wxColour kBackground(235, 235, 235, 255);

// The page is served from this scheme by the executable itself: no port is
// opened, so nothing else on the machine can reach the page or the bridge.
constexpr const char kScheme[] = "pickwell";
constexpr const char kPageOrigin[] = "pickwell://app";
constexpr const char kMessageHandler[] = "pickwellBridge";

// How long closing the window waits for page calls still running before the
// process ends without them.
constexpr auto kCallDrainTimeout = std::chrono::seconds(5);

// The message-handler transport of the bound object: each call posts
// {id, method, args}; the shell answers through window.__pickwellAnswer.
constexpr const char kMessageTransport[] = R"JS((function () {
  const settle = %SETTLE%;
  const pending = new Map();
  let next = 0;
  Object.defineProperty(window, "__pickwellAnswer", {
    value: (id, answer) => {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      settle(answer, call.resolve, call.reject);
    },
  });
  return (name, args) =>
    new Promise((resolve, reject) => {
      const channel =
        (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.%HANDLER%) ||
        window.%HANDLER%;
      const id = ++next;
      pending.set(id, { resolve, reject });
      channel.postMessage(JSON.stringify({ id, method: name, args }));
    });
})())JS";

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Set when the window starts closing: from then on the UI thread runs no
// more calls for other threads (it is draining, then gone).
std::atomic<bool> uiClosing{false};

// Runs `fn` on the UI thread and waits for its answer; wx's clipboard,
// dialogs, notifications and browser launch must not be used elsewhere.
// Once the window is closing, answers `fallback` instead of waiting for a UI
// that will never run `fn`. `fn` must own what it uses, since the caller may
// have returned by the time it runs.
template <typename F, typename R = decltype(std::declval<F>()())>
R OnUiThread(F fn, R fallback) {
  if (wxIsMainThread()) return fn();
  if (uiClosing) return fallback;
  auto done = std::make_shared<std::promise<R>>();
  auto answer = done->get_future();
  wxTheApp->CallAfter([done, fn] { done->set_value(fn()); });
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (uiClosing) return fallback;
  }
  return answer.get();
}

// Shell through wx.
class WxShell : public Shell {
 public:
  void SetParent(wxWindow* parent) { parent_ = parent; }

  void OpenURL(const std::string& url) override {
    OnUiThread([url] { return wxLaunchDefaultBrowser(wxString::FromUTF8(url)); }, false);
  }

  Result<void> SetClipboard(const std::string& text) override {
    bool copied = OnUiThread(
        [text] {
          if (!wxTheClipboard->Open()) return false;
          bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
          wxTheClipboard->Flush();
          wxTheClipboard->Close();
          return ok;
        },
        false);
    if (!copied) return Fail("the system clipboard could not be opened");
    return {};
  }

  Result<std::string> OpenFileDialog(const std::string& title,
                                     const std::vector<FileFilter>& filters) override {
    std::string wildcard;
    for (const FileFilter& f : filters) {
      if (!wildcard.empty()) wildcard += "|";
      wildcard += f.displayName + " (" + f.pattern + ")|" + f.pattern;
    }
    // A window that is closing answers as if the user cancelled.
    return OnUiThread(
        [this, title, wildcard]() -> std::string {
          wxFileDialog dialog(parent_, wxString::FromUTF8(title), "", "",
                              wxString::FromUTF8(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
          if (dialog.ShowModal() != wxID_OK) return "";
          return dialog.GetPath().utf8_string();
        },
        std::string());
  }

  // Linux desktops ask no permission for notifications: they are allowed,
  // and a send fails when the notification service is missing.
  Result<bool> NotificationsAuthorized() override { return true; }
  Result<void> InitializeNotifications() override { return {}; }
  Result<bool> RequestNotificationAuthorization() override { return true; }

  Result<void> SendNotification(const Notification& n) override {
    bool shown = OnUiThread(
        [this, n] {
          std::string body = n.subtitle.empty() ? n.body : n.subtitle + "\n" + n.body;
          wxNotificationMessage message(wxString::FromUTF8(n.title), wxString::FromUTF8(body),
                                        parent_);
          return message.Show(wxNotificationMessage::Timeout_Auto);
        },
        false);
    if (!shown) return Fail("the system notification could not be shown");
    return {};
  }

 private:
  wxWindow* parent_ = nullptr;  // UI thread only
};

// Serves the built-in page under pickwell://app/.
class PageHandler : public wxWebViewHandler {
 public:
  explicit PageHandler(std::string document) : wxWebViewHandler(kScheme), document_(document) {}

  wxFSFile* GetFile(const wxString& uri) override {
    std::string path = uri.utf8_string();
    if (!path.starts_with(kPageOrigin)) return nullptr;
    path = path.substr(std::string_view(kPageOrigin).size());
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) path = "/";
    std::string_view data;
    const char* type = "text/html; charset=utf-8";
    if (path == "/" || path == "/index.html") {
      data = document_;
    } else if (auto file = FindPageFile(path)) {
      data = file->data;
      type = file->contentType;
    } else {
      return nullptr;
    }
    auto* stream = new wxMemoryInputStream(data.data(), data.size());
    auto* file =
        new wxFSFile(stream, uri, wxString::FromUTF8(type), wxEmptyString, wxDateTime::Now());
#ifdef __WXGTK__
    // The WebKitGTK view of wx 3.2 copies the file at once and never deletes
    // it: the handler keeps it until the next request (always on the UI
    // thread) or its own end.
    served_.reset(file);
#endif
    return file;
  }

 private:
  const std::string document_;
#ifdef __WXGTK__
  std::unique_ptr<wxFSFile> served_;  // the file handed out last; UI thread only
#endif
};

// Page calls under way on worker threads: closing the window waits for them
// (a bounded time) and stops answers from reaching a web view that is gone.
class CallTracker {
 public:
  bool Begin() {
    MutexLock lock(mu_);
    if (closed_) return false;
    ++running_;
    return true;
  }
  void End() {
    MutexLock lock(mu_);
    --running_;
    if (running_ == 0) idle_.NotifyAll();
  }
  // Stops new calls; true when the running ones finished in time.
  bool CloseAndDrain(std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(mu_);
    closed_ = true;
    while (running_ != 0 && idle_.WaitUntil(mu_, deadline)) {
    }
    return running_ == 0;
  }

 private:
  CondVar idle_;

  // State below is guarded by mu_.
  Mutex mu_;
  int running_ GUARDED_BY(mu_) = 0;
  bool closed_ GUARDED_BY(mu_) = false;
};

class WindowApp : public wxApp {
 public:
  explicit WindowApp(const WindowOptions& options) : options_(options) {}

  bool OnInit() override {
    auto instance = LockSettingsFolder(options_.configDir);
    if (!instance) {
      std::string message = instance.error().message();
      std::fprintf(stderr, "pickwell: %s\n", message.c_str());
      wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(kTitle), wxOK | wxICON_ERROR);
      return false;
    }
    instance_ = std::move(*instance);
    desktop_ = NewDesktop(shell_);
    desktop_->configDirOverride = options_.configDir;
    RegisterDesktopOperations(dispatcher_, *desktop_);

    std::tie(appCtx_, endApplication_) = Context::WithCancel(Context::Background());
    // Start-up may take its time (settings on disk); the window comes up
    // meanwhile and page calls wait at the dispatcher's gate.
    startup_ = std::thread([this] {
      desktop_->startup(appCtx_);
      dispatcher_.Open();
    });

    frame_ =
        new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(kTitle), wxDefaultPosition, kInitialSize);
    frame_->SetMinSize(kMinimumSize);
    frame_->SetBackgroundColour(kBackground);
    shell_.SetParent(frame_);

    webView_ = wxWebView::New(wxWebViewBackendDefault);
    if (!webView_) return Failed("no web view backend is available");
    std::string transport = Replace(Replace(kMessageTransport, "%SETTLE%", kSettleAnswerJs),
                                    "%HANDLER%", kMessageHandler);
    std::string document =
        DocumentWithScript(FindPageFile("/")->data,
                           BoundObjectScript(dispatcher_.Names(), PageShell::kWindow, transport));
    webView_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new PageHandler(document)));
    if (!webView_->Create(frame_, wxID_ANY, wxString(kPageOrigin) + "/")) {
      return Failed("the web view could not be created");
    }
    if (!webView_->AddScriptMessageHandler(kMessageHandler)) {
      return Failed("the web view refused the page bridge");
    }
    webView_->EnableContextMenu(false);
    webView_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &WindowApp::OnPageMessage, this);
    webView_->Bind(wxEVT_WEBVIEW_LOADED, &WindowApp::OnLoaded, this);
    webView_->Bind(wxEVT_WEBVIEW_ERROR, &WindowApp::OnLoadError, this);
    webView_->Bind(wxEVT_WEBVIEW_NAVIGATING, &WindowApp::OnNavigating, this);
    webView_->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& e) { e.Veto(); });
    frame_->Bind(wxEVT_CLOSE_WINDOW, &WindowApp::OnClose, this);
    frame_->Show();
    // SIGINT and SIGTERM close the window as the user would.
    stopWatcher_ = std::thread([this] {
      WaitForStopRequest();
      CallAfter([this] {
        if (frame_) frame_->Close();
      });
    });
    return true;
  }

  int OnExit() override {
    if (startup_.joinable()) startup_.join();
    if (stopWatcher_.joinable()) {
      RequestStop();
      stopWatcher_.join();
    }
    return wxApp::OnExit();
  }

  // True when page calls still running after the window closed must be
  // abandoned by ending the process at once.
  bool callsAbandoned() const { return callsAbandoned_; }

 private:
  bool Failed(const char* why) {
    std::fprintf(stderr, "pickwell: cannot create the window: %s\n", why);
    if (frame_) frame_->Destroy();
    frame_ = nullptr;
    webView_ = nullptr;
    return false;
  }

  void Trace(const std::string& line) {
    if (!options_.traceBridge) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

  // The page stays on its own origin: navigation anywhere else is refused
  // (addresses meant for the browser go through the bound operations).
  void OnNavigating(wxWebViewEvent& event) {
    std::string url = event.GetURL().utf8_string();
    if (url.starts_with(kPageOrigin)) return;
    event.Veto();
  }

  void OnLoaded(wxWebViewEvent& event) {
    Trace("page-loaded " + event.GetURL().utf8_string() + " " +
          webView_->GetCurrentTitle().utf8_string());
  }

  void OnLoadError(wxWebViewEvent& event) {
    std::fprintf(stderr, "pickwell: page failed to load %s: %s\n",
                 event.GetURL().utf8_string().c_str(), event.GetString().utf8_string().c_str());
  }

  // One page call: {id, method, args}. It runs on a worker thread; the answer
  // comes back to the page on the UI thread.
  void OnPageMessage(wxWebViewEvent& event) {
    auto message = ParseJson(event.GetString().utf8_string());
    if (!message || !message->is_object()) return;
    const Json* id = FindMember(*message, "id");
    const Json* method = FindMember(*message, "method");
    const Json* args = FindMember(*message, "args");
    if (!id || !id->is_number_integer() || !method || !method->is_string()) return;
    if (!calls_.Begin()) return;
    std::thread([this, callId = id->get<long long>(), name = method->get<std::string>(),
                 argsJson = args ? args->dump() : std::string("[]")] {
      std::string answerJson = AnswerJson(dispatcher_.CallForAnswer(name, argsJson));
      std::string script =
          "window.__pickwellAnswer(" + std::to_string(callId) + ", " + answerJson + ");";
      CallAfter([this, script, trace = "bridge " + name + " " + answerJson] {
        if (!webView_) return;
        webView_->RunScriptAsync(wxString::FromUTF8(script));
        Trace(trace);
      });
      calls_.End();
    }).detach();
  }

  void OnClose(wxCloseEvent&) {
    // Threads waiting for the UI (a stock find opening the bag page, say)
    // must not wait on a loop that is about to end.
    uiClosing = true;
    if (startup_.joinable()) startup_.join();
    desktop_->shutdown(appCtx_);
    endApplication_();
    Trace("shutdown");
    callsAbandoned_ = !calls_.CloseAndDrain(kCallDrainTimeout);
    webView_ = nullptr;
    frame_->Destroy();
    frame_ = nullptr;
  }

  const WindowOptions options_;
  FileLock instance_;  // held for the process's life
  WxShell shell_;
  std::unique_ptr<Desktop> desktop_;
  Dispatcher dispatcher_;
  Context appCtx_ = Context::Background();
  CancelFunc endApplication_;
  std::thread startup_;
  std::thread stopWatcher_;
  CallTracker calls_;
  bool callsAbandoned_ = false;

  // UI thread only.
  wxFrame* frame_ = nullptr;
  wxWebView* webView_ = nullptr;
};

}  // namespace

int RunWindow(int argc, char** argv, const WindowOptions& options) {
  if (auto installed = InstallStopSignals(); !installed) {
    std::fprintf(stderr, "pickwell: %s\n", installed.error().message().c_str());
    return 1;
  }
  auto* app = new WindowApp(options);
  wxApp::SetInstance(app);
  if (!wxEntryStart(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    if (!display) display = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "pickwell: cannot start the window shell on display %s\n",
                 display ? display : "(none)");
    return 1;
  }
  int status = 1;
  if (app->CallOnInit()) status = app->OnRun();
  bool abandoned = app->callsAbandoned();
  app->OnExit();
  if (abandoned) std::_Exit(status);  // page calls still hold Desktop; nothing is left to save
  wxEntryCleanup();
  return status;
}

}  // namespace pickwell

extern "C" int pickwell_run_window(int argc, char** argv, const pickwell::WindowOptions* options) {
  return pickwell::RunWindow(argc, argv, *options);
}
