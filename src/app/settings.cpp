// Desktop: the settings file (target list and Bark address), its loading at
// start-up, its write, the Bark address and the previous generation's file.
//
// The file is replaced only by a complete, flushed new file, and a file that
// cannot be loaded is moved aside before any save could replace it.
#include <sys/stat.h>
#include <cstdlib>
#include <string_view>

#include "app/desktop.h"
#include "app/messages.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "catalog/areas.h"

namespace pickwell {

namespace {

// The one limit of the settings file, for the writer and the reader alike:
// far beyond any real list (10,000 targets take about 4 MiB).
constexpr size_t kMaxSettingsBytes = size_t(16) << 20;
// The settings nest four levels deep; the previous generation's file five.
constexpr int kMaxSettingsDepth = 32;
constexpr char kLockFile[] = "pickwell.lock";

constexpr char kSettingsFolders[] = "Norvane/Dunhuo2";
constexpr char kSettingsFile[] = "settings.json";
constexpr char kConfigDirUnavailable[] = "配置目录不可用";
constexpr char kBarkAddressRefused[] = "请输入 Bark 提供的 HTTPS 推送地址";
constexpr char kLegacyDialogTitle[] = "选择旧版 user_settings.json";
constexpr char kDamagedKept[] = "已将损坏的配置文件保留为：";
constexpr char kUnreadKept[] = "已将未能读取的配置文件保留为：";
constexpr char kSettingsTooLarge[] = "监控目标太多：配置文件将超过 16 MiB 的上限，本次更改未保存";
// A previous-generation file holds a few dozen items; a page-chosen file far
// beyond that is the wrong file.
constexpr size_t kMaxLegacyTextBytes = size_t(4) << 20;
constexpr char kLegacyTextTooLarge[] = "所选文件超过 4 MiB，不是旧版配置文件";

// The settings file.
struct SavedSettings {
  std::vector<Target> items;
  std::string bark;
};

constexpr FieldTable kSavedSettingsFields("savedSettings", Field("items", &SavedSettings::items),
                                          Field("bark", &SavedSettings::bark));

Result<void> FromJson(const Json& value, SavedSettings& out) {
  return ReadFields(value, kSavedSettingsFields, out);
}

// One monitored item of the previous generation's file. Its "Time" is not
// read at all, so no value there can make an import fail.
struct ListenItem {
  Store store;
  Product product;
  std::string status;
};

constexpr FieldTable kListenItemFields("ListenItem", Field("Store", &ListenItem::store),
                                       Field("Product", &ListenItem::product),
                                       Field("Status", &ListenItem::status));

Result<void> FromJson(const Json& value, ListenItem& out) {
  return ReadFields(value, kListenItemFields, out);
}

// The previous generation's settings file.
struct UserSettings {
  std::string selectedArea;
  std::string selectedStore;
  std::string selectedProduct;
  std::string barkNotifyURL;
  std::map<std::string, ListenItem> listenItems;
};

constexpr FieldTable kUserSettingsFields("UserSettings",
                                         Field("selected_area", &UserSettings::selectedArea),
                                         Field("selected_store", &UserSettings::selectedStore),
                                         Field("selected_product", &UserSettings::selectedProduct),
                                         Field("bark_notify_url", &UserSettings::barkNotifyURL),
                                         Field("listen_items", &UserSettings::listenItems));

Result<void> FromJson(const Json& value, UserSettings& out) {
  return ReadFields(value, kUserSettingsFields, out);
}

// Reads a settings file of either generation: within the size limit, not
// nested deeper than any such file is, then decoded.
template <typename T>
Result<T> readSettingsText(std::string_view text, std::string_view typeName) {
  if (auto shallow = CheckJsonDepth(text, kMaxSettingsDepth); !shallow)
    return Fail(shallow.error());
  return DecodeJson<T>(text, typeName);
}

// The user's configuration directory: the override when set, else
// $XDG_CONFIG_HOME, else $HOME/.config.
Result<std::string> userConfigDir(const std::string& override) {
  if (!override.empty()) return override;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    if (*xdg != '/') return Fail("path in $XDG_CONFIG_HOME is relative");
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return Fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
  }
  return JoinPath(home, ".config");
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// "2026-12-16 07:05:48" → "20261216-070548".
std::string compactStamp(SystemTime time) {
  std::string stamp;
  for (char c : FormatDateTime(time)) {
    if (c == ' ') {
      stamp.push_back('-');
    } else if (c != '-' && c != ':') {
      stamp.push_back(c);
    }
  }
  return stamp;
}

bool isDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every "%" starts a two-digit hexadecimal escape.
bool validEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

bool validHostChar(unsigned char c) {
  if (c >= 0x80) return true;  // internationalised names
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// An absolute https address (scheme in any letter case) with a host and no
// user information. Path, query and fragment may hold anything but control
// characters and broken escapes.
bool isBarkAddress(std::string_view address) {
  for (unsigned char c : address) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || !EqualFold(address.substr(0, colon), "https")) {
    return false;
  }
  std::string_view rest = address.substr(colon + 1);
  std::string_view fragment;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  rest = rest.substr(0, rest.find('?'));
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) return false;

  std::string_view host = authority;
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view port = host.substr(close + 1);
    if (!port.empty() && (port[0] != ':' || !isDigits(port.substr(1)))) return false;
    for (char c : host.substr(1, close - 1)) {
      if (!isHex(c) && c != ':' && c != '.' && c != '%') return false;
    }
  } else {
    if (size_t portColon = host.rfind(':'); portColon != std::string_view::npos) {
      if (!isDigits(host.substr(portColon + 1))) return false;
      host = host.substr(0, portColon);
    }
    if (host.empty()) return false;
    for (unsigned char c : host) {
      if (!validHostChar(c)) return false;
    }
  }
  return validEscapes(host) && validEscapes(path) && validEscapes(fragment);
}

// The area of imported targets: the area titled `title`, else mainland China.
Area legacyArea(const std::string& title) {
  const std::vector<Area>& areas = SupportedAreas();
  for (const Area& area : areas) {
    if (area.Title == title) return area;
  }
  for (const Area& area : areas) {
    if (area.ShortCode == "cn") return area;
  }
  return Area{};
}

}  // namespace

void Desktop::loadSettings() {
  auto dir = userConfigDir(configDirOverride);
  if (!dir) {
    addLog("无法定位配置目录：" + dir.error().message());
    return;
  }
  settingsPath = JoinPath(JoinPath(*dir, kSettingsFolders), kSettingsFile);
  RemoveStaleTemporaries(settingsPath);

  auto text = ReadFile(settingsPath, kMaxSettingsBytes);
  if (!text) {
    if (text.error().Is(ErrNotExist)) return;  // first start
    MutexLock lock(mu);
    logLocked("读取配置失败：" + text.error().message());
    if (text.error().Is(ErrTooLarge)) {
      (void)setSettingsAsideLocked(kDamagedKept);  // no save ever writes such a file
    } else {
      // Perhaps a passing fault (EIO, rights): the file stays where it is
      // for the next start, unless a save is about to replace it.
      settingsUnread = true;
    }
    return;
  }
  auto saved = readSettingsText<SavedSettings>(*text, "savedSettings");
  if (!saved) {
    MutexLock lock(mu);
    logLocked("配置文件损坏，未加载：" + saved.error().message());
    (void)setSettingsAsideLocked(kDamagedKept);
    return;
  }
  for (Target& target : saved->items) {
    target.status = status::kWaiting;
    target.checkedAt.clear();
    target.detail.clear();
  }
  MutexLock lock(mu);
  state.items = std::move(saved->items);
  bark = std::move(saved->bark);
  state.barkConfigured = !bark.empty();
}

// A save would replace a file that could not be loaded, and it may be the
// user's only copy of their list: move it aside under a name that says what
// it is and when, and never delete it.
Result<void> Desktop::setSettingsAsideLocked(const char* keptLogPrefix) {
  if (!isRegularFile(settingsPath)) return {};  // a folder or the like is never replaced
  std::string base = settingsPath + ".damaged-" + compactStamp(clock_.Now());
  std::string copy = base;
  for (int n = 2; pathExists(copy); ++n) copy = base + "-" + std::to_string(n);
  if (auto moved = RenameFile(settingsPath, copy); !moved) {
    logLocked("无法保留损坏的配置文件：" + moved.error().message());
    return moved;
  }
  if (auto synced = SyncDir(DirName(settingsPath)); !synced) {
    Logf("settings: %s", synced.error().message());
  }
  logLocked(keptLogPrefix + copy);
  return {};
}

Result<void> Desktop::saveLocked() {
  if (settingsPath.empty()) return Fail(kConfigDirUnavailable);
  std::string text = DumpJson(
      WriteFields(kSavedSettingsFields, SavedSettings{.items = state.items, .bark = bark}), 2);
  // A file the next start would refuse is never written.
  if (text.size() > kMaxSettingsBytes) return Fail(kSettingsTooLarge);
  if (auto made = MakePrivateDirs(DirName(settingsPath)); !made) return made;
  if (settingsUnread) {
    if (auto kept = setSettingsAsideLocked(kUnreadKept); !kept) return kept;
    settingsUnread = false;
  }
  return ReplaceFile(settingsPath, text);
}

Result<void> Desktop::SaveBark(const std::string& address) {
  std::string trimmed(TrimSpace(address));
  if (!trimmed.empty() && !isBarkAddress(trimmed)) return Fail(kBarkAddressRefused);
  MutexLock lock(mu);
  std::string previous = std::exchange(bark, trimmed);
  if (auto saved = saveLocked(); !saved) {
    bark = std::move(previous);
    return saved;
  }
  state.barkConfigured = !bark.empty();
  return {};
}

Result<int> Desktop::ImportLegacy() {
  auto path = shell_.OpenFileDialog(kLegacyDialogTitle, {{"旧版监控配置", "*.json"}});
  if (!path) return Fail(path.error());
  if (path->empty()) return 0;  // cancelled
  auto text = ReadFile(*path, kMaxSettingsBytes);
  if (!text) return Fail(text.error());
  return importLegacy(*text);
}

Result<int> Desktop::ImportLegacyText(const std::string& text) {
  if (text.size() > kMaxLegacyTextBytes) return Fail(kLegacyTextTooLarge);
  return importLegacy(text);
}

Result<int> Desktop::importLegacy(std::string_view text) {
  auto legacy = readSettingsText<UserSettings>(text, "UserSettings");
  if (!legacy) return Fail(legacy.error());
  Area area = legacyArea(legacy->selectedArea);

  std::vector<Target> candidates;
  for (const auto& [key, item] : legacy->listenItems) {
    if (item.store.StoreNumber.empty() || item.product.Code.empty()) continue;
    candidates.push_back(
        NewTarget(targetID(area.ShortCode, item.store.StoreNumber, item.product.Code), area,
                  item.store, item.product));
  }

  MutexLock lock(mu);
  if (state.running) return Fail(message::kPauseFirst);
  size_t before = state.items.size();
  int added = appendNewTargetsLocked(std::move(candidates));
  std::string previousBark = std::exchange(bark, legacy->barkNotifyURL);
  if (auto saved = saveLocked(); !saved) {
    state.items.resize(before);
    bark = std::move(previousBark);
    return Fail(saved.error());
  }
  state.barkConfigured = !bark.empty();
  return added;
}

Result<FileLock> LockSettingsFolder(const std::string& configDirOverride) {
  auto dir = userConfigDir(configDirOverride);
  if (!dir) return FileLock();  // start-up logs it
  std::string folder = JoinPath(*dir, kSettingsFolders);
  if (auto made = MakePrivateDirs(folder); !made) {
    Logf("settings: %s", made.error().message());
    return FileLock();
  }
  auto lock = LockFile(JoinPath(folder, kLockFile));
  if (lock) return lock;
  if (lock.error().Is(ErrLocked))
    return Fail("阿岚蹲货已在运行：另一个进程正在使用配置目录 " + folder);
  Logf("settings: %s", lock.error().message());
  return FileLock();
}

}  // namespace pickwell
