/*
 * Serves the built-in page: request paths map to embedded files, with a content type taken from
 * the file's extension. BoundObjectScript builds the script that defines a frozen window.pickwell
 * object whose Desktop methods forward each call, by name and argument list, to a given transport
 * expression. DocumentWithScript splices that script into the HTML as an inline tag.
 * kSettleAnswerJs holds the one rule for turning an answer into a resolved or rejected promise.
 */
#include "shell/page_files.h"

#include "base/json.h"

namespace pickwell {

namespace {

const char* ContentTypeFor(std::string_view path) {
  struct Type {
    std::string_view extension;
    const char* type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
  };
  // The first matching suffix wins, so "a.min.js" gets text/javascript; a name with none of these
  // endings is sent as a plain byte stream.
  for (const Type& t : kTypes) {
    if (path.ends_with(t.extension)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<PageFile> FindPageFile(std::string_view requestPath) {
  // The root maps to index.html, and paths without a leading slash are refused; the slash is
  // dropped before lookup, so "/app.js" looks up "app.js".
  if (requestPath == "/") requestPath = "/index.html";
  if (!requestPath.starts_with('/')) return std::nullopt;
  std::string_view name = requestPath.substr(1);
  auto data = FindEmbedded(PageFiles(), name);
  if (!data) return std::nullopt;
  return PageFile{*data, ContentTypeFor(name)};
}

// An answer whose own members include result resolves with it, even when it is null; anything else
// rejects with its string error member, or with the whole answer turned into a string.
const char kSettleAnswerJs[] = R"JS(function (answer, resolve, reject) {
  if (answer && Object.prototype.hasOwnProperty.call(answer, "result")) resolve(answer.result);
  else reject(answer && typeof answer.error === "string" ? answer.error : String(answer));
})JS";

std::string BoundObjectScript(const std::vector<std::string>& names, PageShell shell,
                              std::string_view transport) {
  OrderedJson list = OrderedJson::array();
  for (const std::string& name : names) list.push_back(name);
  std::string script = "(function () {\n  const call = (";
  script += transport;
  script += ");\n  const desktop = {};\n  for (const name of ";
  // The names go in as a JSON array written HTML-safe, because the script ends up inline inside a
  // script tag.
  script += DumpJsonHtmlSafe(list);
  script +=
      ") desktop[name] = (...args) => call(name, args);\n"
      "  Object.defineProperty(window, \"pickwell\", {\n"
      "    value: Object.freeze({ Desktop: Object.freeze(desktop), shell: \"";
  script += shell == PageShell::kBrowser ? "browser" : "window";
  script +=
      "\" }),\n"
      "  });\n"
      "})();\n";
  return script;
}

std::string DocumentWithScript(std::string_view html, std::string_view script) {
  std::string tag = "<script>\n" + std::string(script) + "</script>\n";
  // Before the page's first script, so the bound object is there when it runs.
  size_t head = html.find("<script");
  // With no script tag, the code goes just before </head>; with neither, it goes at the very start
  // of the document.
  if (head == std::string_view::npos) head = html.find("</head>");
  if (head == std::string_view::npos) head = 0;
  std::string out(html.substr(0, head));
  out += tag;
  out += html.substr(head);
  return out;
}

}  // namespace pickwell
