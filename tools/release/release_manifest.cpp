/*
 * Builds install.json from release files and options, refusing any value or path that the
 * installer would read back differently, and checks a given install.json by reading it through
 * core::ReadOffer and core::ReadFileObject. MakeManifest screens every written value with Misread,
 * sorts the files by path and writes the keys in a fixed order as Quoted strings. CheckManifest
 * fills a Report from the offer, then adds errors and warnings in turn from the version order, the
 * expiry date, each file object, the raw JSON text (CheckTopKeys, CheckStrings), the required and
 * runtime file names, the VSTO rules and the "Remove" list. The required-name checks and the
 * "Remove" check read the set of accepted paths built by the file loop, so that loop has to run
 * first.
 */
#include "tools/release/release_manifest.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/offer.h"
#include "core/version.h"

namespace release {
namespace {

// CheckTopKeys looks at the first occurrence of each of these keys in the raw text.
constexpr const char* kTopKeys[] = {"AppName", "AppDes", "Vison", "VSTO", "Cmd"};
// The names the installer itself refers to, with what goes wrong for users without them.
constexpr std::pair<const char*, const char*> kRequiredFiles[] = {
    {"VERezazi2025.Word.vsto", "Word's add-in is registered with a file that does not exist"},
    {"VERezazi2025.Excel.vsto", "Excel's add-in is registered with a file that does not exist"},
    {"VERezazi2025.PPT.vsto", "PowerPoint's add-in is registered with a file that does not exist"},
    {"logo.ico", "the uninstall entry has no icon"},
    {"Uninstall.exe", "\"Programs and Features\" has no uninstaller to run"},
    {"ZEVoduru.exe", "the desktop and Start Menu shortcuts start nothing"},
    {"ZEVoduruStart.pptx", "\"进入Office\" shows \"找不到 ZEVoduruStart.pptx 文件！\""}};
// Runtime installers: only needed where the runtime is missing (else downloaded by users by
// hand, as the final message says).
constexpr const char* kRuntimeInstallers[] = {"ndp48-web.exe", "MicrosoftEdgeWebview2Setup.exe"};

// True when version is what the installer compares as a version: numbers separated by dots.
bool IsDottedVersion(std::string_view version) {
  if (version.empty() || version.front() == '.' || version.back() == '.') return false;
  for (std::size_t i = 0; i < version.size(); ++i) {
    const char c = version[i];
    if (c == '.' ? version[i - 1] == '.' : !std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// 64 hex digits is the length of a SHA-256 digest; upper-case digits are accepted too.
bool IsHexDigest(const std::string& hash) {
  return hash.size() == 64 &&
         std::all_of(hash.begin(), hash.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Characters the installer's extractor does not read back as written.
std::string Misread(std::string_view value) {
  // The tests run in this order, so a value with both a brace and a quote is reported as having a
  // brace.
  if (value.find_first_of("{}") != std::string_view::npos) return "a brace";
  if (value.find('"') != std::string_view::npos) return "a double quote";
  if (value.find("\\u") != std::string_view::npos) return "a \\u sequence";
  // Everything below 0x20 counts, tab and newline included.
  if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20; })) {
    return "a control character";
  }
  return {};
}

// JSON string body; only backslashes need escaping once Misread has passed.
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Spans of the quoted strings of a JSON text (start of the body, end at the closing quote).
std::vector<std::pair<std::size_t, std::size_t>> StringSpans(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // Keys and values alike produce spans. A backslash skips the next character, so an escaped quote
  // does not end a string, and i = j carries on past the closing quote.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += (text[j] == '\\') ? 2 : 1;
    // The end is clamped because an unterminated string, or a skip of 2, can run past the end of
    // text.
    spans.emplace_back(i + 1, std::min(j, text.size()));
    i = j;
  }
  return spans;
}

void CheckTopKeys(std::string_view text, Report& report) {
  // The objects are views into text, so subtracting pointers gives their offsets.
  const auto objects = core::FileObjects(text);
  for (const char* key : kTopKeys) {
    const std::string pattern = std::string("\"") + key + "\"";
    // Only the first occurrence of each key is checked; a key that is absent raises nothing here.
    const std::size_t at = text.find(pattern);
    if (at == std::string_view::npos) continue;
    for (const std::string_view object : objects) {
      const std::size_t begin = static_cast<std::size_t>(object.data() - text.data());
      // A first occurrence strictly inside a file object's span causes a warning.
      if (at > begin && at < begin + object.size()) {
        report.warnings.push_back(std::string("\"") + key +
                                  "\" is found first inside a file object; the installer "
                                  "reads that one");
      }
    }
    // After the closing quote and any whitespace, a character other than ':' shows that the first
    // match is a string value and not the key; when text ends there, nothing is reported.
    std::size_t after = at + pattern.size();
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (after < text.size() && text[after] != ':') {
      report.warnings.push_back(std::string("\"") + key +
                                "\" is found first as a string value; the installer reads what "
                                "follows the next colon");
    }
  }
}

void CheckStrings(std::string_view text, Report& report) {
  // Every quoted string is checked, keys included.
  for (const auto& [start, end] : StringSpans(text)) {
    const std::string_view body = text.substr(start, end - start);
    if (body.find_first_of("{}") != std::string_view::npos) {
      report.warnings.push_back("a brace inside the string \"" + std::string(body) +
                                "\" shifts the installer's object boundaries");
    }
    // An escape is a backslash and the next character: the raw "bin\\utils.dll" holds none.
    bool unicodeEscape = false;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
      if (body[i] != '\\') continue;
      unicodeEscape = unicodeEscape || body[i + 1] == 'u';
      ++i;
    }
    if (unicodeEscape) {
      report.warnings.push_back("the \\u escape in \"" + std::string(body) +
                                "\" is dropped, not decoded: write the text as UTF-8");
    }
  }
  // Both finds are case-sensitive and exact, so the warning needs both spellings as quoted keys
  // somewhere in the text.
  if (text.find("\"Files\"") != std::string_view::npos &&
      text.find("\"files\"") != std::string_view::npos) {
    report.warnings.push_back("\"files\" is shadowed by \"Files\"; only \"Files\" is read");
  }
}

}  // namespace

MadeManifest MakeManifest(const MakeOptions& options, std::vector<ReleaseFile> files) {
  MadeManifest made;
  // Every string written is screened before any output is built, the URL template and the expiry
  // date included, so an error leaves text empty.
  const std::pair<const char*, const std::string*> values[] = {
      {"AppName", &options.name},   {"AppDes", &options.description},
      {"Vison", &options.version},  {"VSTO", &options.vsto},
      {"Cmd", &options.command},    {"url template", &options.urlTemplate},
      {"Expires", &options.expires}};
  for (const auto& [key, value] : values) {
    const std::string problem = Misread(*value);
    if (!problem.empty()) {
      made.error = std::string(key) + " contains " + problem + ", which the installer misreads";
      return made;
    }
  }
  // The date is checked only when one is given; an empty Expires is simply left out.
  if (!options.expires.empty() && !core::ParseIsoDate(options.expires)) {
    made.error = "\"Expires\" must be a date written YYYY-MM-DD";
    return made;
  }
  if (options.version.empty()) {
    made.error = "a version is needed (\"Vison\")";
    return made;
  }
  if (!IsDottedVersion(options.version)) {
    made.error = "the version \"" + options.version +
                 "\" is not numbers separated by dots (as 1.0.0.8): the installer compares "
                 "versions by their numbers and would not offer it as an update";
    return made;
  }
  // Files are written sorted by path in byte order, so the same set of files always gives the same
  // text.
  std::sort(files.begin(), files.end(),
            [](const ReleaseFile& a, const ReleaseFile& b) { return a.path < b.path; });
  std::string list;
  for (const ReleaseFile& file : files) {
    std::string windowsPath = file.path;
    // Only "path" gets "\" separators; "url" keeps the "/" form after the template.
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    std::string problem = Misread(file.path);
    // A backslash in the "/"-separated input is refused before the Windows form is checked for
    // leaving the install directory.
    if (problem.empty() && file.path.find('\\') != std::string::npos) problem = "a backslash";
    if (problem.empty() && !core::IsInstallRelativePath(windowsPath)) {
      problem = "a form that leaves the install directory or is no Windows file name";
    }
    if (!problem.empty()) {
      made.error = file.path + ": the path contains " + problem + ", which the installer misreads";
      return made;
    }
    if (!list.empty()) list += ",\n";
    // For example, the template "[host][vision]/" and the path "bin/a.dll" give the url
    // "[host][vision]/bin/a.dll" and the path "bin\\a.dll" in the JSON.
    list += "  {\"url\": " + Quoted(options.urlTemplate + file.path) +
            ", \"path\": " + Quoted(windowsPath) + ", \"hash\": " + Quoted(file.hash) +
            ", \"size\": " + std::to_string(file.size) + "}";
  }
  // The key order is fixed: AppName, AppDes and Vison, then Expires, VSTO, VSTOHash, Cmd and
  // Remove when not empty, and Files last.
  made.text = "{\n\"AppName\": " + Quoted(options.name) +
              ",\n\"AppDes\": " + Quoted(options.description) +
              ",\n\"Vison\": " + Quoted(options.version) + ",\n";
  if (!options.expires.empty()) made.text += "\"Expires\": " + Quoted(options.expires) + ",\n";
  if (!options.vsto.empty()) made.text += "\"VSTO\": " + Quoted(options.vsto) + ",\n";
  if (!options.vstoHash.empty()) {
    made.text += "\"VSTOHash\": " + Quoted(options.vstoHash) + ",\n";
  }
  if (!options.command.empty()) made.text += "\"Cmd\": " + Quoted(options.command) + ",\n";
  if (!options.removals.empty()) {
    std::string removals;
    for (const std::string& path : options.removals) {
      // Removal paths are checked as given, with no separator conversion; a path in the staging
      // folder is refused as well.
      if (!core::IsInstallRelativePath(path) || core::IsInStagingFolder(path)) {
        made.error = path + ": a file to remove must lie inside the install directory";
        return made;
      }
      removals += (removals.empty() ? "" : ", ") + Quoted(path);
    }
    made.text += "\"Remove\": [" + removals + "],\n";
  }
  made.text += "\"Files\": [\n" + list + "\n]\n}\n";
  return made;
}

namespace {

std::size_t PartCount(const std::string& version) {
  return version.empty()
             ? 0
             : static_cast<std::size_t>(std::count(version.begin(), version.end(), '.')) + 1;
}

// A release is offered as an update only when it is newer than what users have: one not newer
// than the release before it is never offered (and a keyed installer refuses one older than
// the installed version).
void CheckVersionOrder(const std::string& version, const CheckOptions& options, Report& report) {
  // Without a version there is nothing to order; CheckManifest has already warned about it.
  if (version.empty()) return;
  if (options.previousVersion && !options.previousVersion->empty()) {
    const std::string& previous = *options.previousVersion;
    // Equal versions count as not newer, so publishing again under the same number is an error.
    if (core::CompareVersions(version, previous) <= 0) {
      report.errors.push_back("\"Vison\" " + version + " is not newer than the previous release " +
                              previous + ": it is never offered as an update (to roll back, " +
                              "publish the old files under a higher version)");
    } else if (PartCount(version) != PartCount(previous)) {
      report.warnings.push_back("\"Vison\" " + version + " has " +
                                std::to_string(PartCount(version)) + " parts, the previous " +
                                previous + " has " + std::to_string(PartCount(previous)) +
                                ": a later release written like the old one may compare lower");
    }
  }
  // This test runs only for a signed check with an installed version, and only a strictly older
  // version is an error.
  if (options.signedRelease && options.installedVersion && !options.installedVersion->empty() &&
      core::CompareVersions(version, *options.installedVersion) < 0) {
    report.errors.push_back("\"Vison\" " + version + " is older than the installed " +
                            *options.installedVersion +
                            ": a build with a manifest key refuses it (\"安全警告\")");
  }
}

}  // namespace

Report CheckManifest(std::string_view text, const CheckOptions& options) {
  Report report;
  const std::string_view host =
      options.host.empty() ? core::FileServerBaseUrl() : std::string_view(options.host);
  const core::Offer offer = core::ReadOffer(std::string(text), host);
  // Defaults are marked "(default)" so that the report shows which values did not come from the
  // text.
  report.productName = offer.name.empty() ? offer.NameOrDefault() + " (default)" : offer.name;
  report.description =
      offer.description.empty() ? offer.DescriptionOrDefault() + " (default)" : offer.description;
  report.version = offer.version;
  report.vstoUrl = offer.vstoUrl;
  report.vstoHash = offer.vstoHash;
  report.command = offer.command;
  report.buttonLabel = core::InstallButtonLabel(offer.version, options.installedVersion);
  // A missing or non-dotted version only warns here, although MakeManifest refuses both.
  if (report.version.empty()) {
    report.warnings.push_back("no \"Vison\": the version tag stays hidden");
  } else if (!IsDottedVersion(report.version)) {
    report.warnings.push_back("\"Vison\" " + report.version +
                              " is not numbers separated by dots: it is never offered as an "
                              "update over an installed version");
  }
  CheckVersionOrder(report.version, options, report);
  report.expires = offer.expires;
  const core::Freshness freshness = core::ExpiryFreshness(offer.expires, options.today);
  switch (freshness) {
    case core::Freshness::NoDate:
      if (options.signedRelease) {
        report.errors.push_back(
            "no \"Expires\": a signed copy would stay valid for ever (make it with --expires "
            "DAYS)");
      } else {
        report.warnings.push_back("no \"Expires\": a signed copy stays valid for ever");
      }
      break;
    case core::Freshness::UnreadableDate:
      report.errors.push_back(
          "\"Expires\" is not a date written YYYY-MM-DD: a build with a "
          "manifest key refuses this manifest");
      break;
    case core::Freshness::Expired:
    case core::Freshness::Current:
      // The installer allows one day past the date (time zones); say so on that day.
      if (core::DaysSinceEpoch(*core::ParseIsoDate(report.expires)) <
          core::DaysSinceEpoch(options.today)) {
        const bool refused = freshness == core::Freshness::Expired;
        const std::string passed = "\"Expires\" " + report.expires +
                                   " has passed: a build with a manifest key refuses this "
                                   "manifest" +
                                   (refused ? "" : " from tomorrow");
        // A keyed installer refuses it now: that is an error for a signed release.
        (refused && options.signedRelease ? report.errors : report.warnings).push_back(passed);
      }
      break;
  }

  // seen holds the lower-cased paths of accepted entries; it is used for duplicates here and for
  // the required and runtime names below.
  std::set<std::string> seen;
  int index = 0;
  // index counts every object, skipped ones included, so each name matches the object's position
  // in the text.
  for (const std::string_view object : core::FileObjects(text)) {
    ++index;
    core::FileEntry entry;
    // Only NoUrl, NoPath and UnsafePath skip an object; the other problems are judged from the
    // entry below.
    const core::EntryProblem problem = core::ReadFileObject(object, report.version, entry, host);
    const std::string name = "file object " + std::to_string(index) +
                             (entry.path.empty() ? "" : " (" + entry.path + ")");
    switch (problem) {
      case core::EntryProblem::NoUrl:
        report.warnings.push_back(name + " is skipped: no \"url\"");
        continue;
      case core::EntryProblem::NoPath:
        report.warnings.push_back(name + " is skipped: no \"path\"");
        continue;
      case core::EntryProblem::UnsafePath:
        report.warnings.push_back(name +
                                  " is skipped: its path leaves the install directory or is no "
                                  "Windows file name");
        continue;
      case core::EntryProblem::None:
        break;
    }
    // For a signed release, an entry without a hash or size is left out of entries and seen, so a
    // required name can also be reported as missing because of it.
    if (entry.hash.empty() && options.signedRelease) {
      report.errors.push_back(name + " has no hash: a build with a manifest key skips it");
      continue;
    }
    if (!entry.sized && options.signedRelease) {
      report.errors.push_back(name + " has no \"size\": a build with a manifest key skips it");
      continue;
    }
    if (!entry.sized) {
      // The shift turns bytes into MiB: a limit of 268435456 bytes prints 256.
      report.warnings.push_back(name + " has no \"size\": its download is stopped at " +
                                std::to_string(core::kUnsizedFileLimit >> 20) + " MiB");
    }
    if (entry.hash.empty()) {
      report.warnings.push_back(name + " has no hash: never verified, downloaded on every run");
    } else if (!IsHexDigest(entry.hash)) {
      report.warnings.push_back(name + " has a hash that is not 64 hex digits: it never matches");
    }
    // Duplicates are found without regard to case, so "Bin/A.dll" after "bin/a.dll" warns; the
    // repeat is still added to entries.
    if (!seen.insert(Lower(entry.path)).second) {
      report.warnings.push_back(name + " repeats a path listed before");
    }
    report.entries.push_back(entry);
  }
  CheckTopKeys(text, report);
  CheckStrings(text, report);
  for (const auto& [required, consequence] : kRequiredFiles) {
    if (!seen.count(Lower(required))) {
      report.errors.push_back(std::string(required) + " is not in the list: " + consequence);
    }
  }
  for (const char* runtime : kRuntimeInstallers) {
    if (!seen.count(Lower(runtime))) {
      report.warnings.push_back(std::string(runtime) +
                                " is not in the list: where that runtime is missing, users "
                                "must install it by hand");
    }
  }
  // seen holds lower-case paths, so the runtime name is given in lower case.
  if (offer.vstoUrl.empty() && !seen.count("vstor_redist.exe")) {
    report.errors.push_back(
        "no VSTO runtime: neither \"VSTO\" (make --vsto URL) nor a listed vstor_redist.exe; "
        "where the runtime is missing every install ends \"安装完成（有警告）\"");
  }
  // Written as an http:// URL (not through "[host]", which the check's own host stands for):
  // read again with a host that is no URL, so that only a literal one starts "http://".
  const bool literalHttpVsto =
      core::ReadOffer(std::string(text), "host-of-the-check/").vstoUrl.rfind("http://", 0) == 0;
  if (options.signedRelease && literalHttpVsto) {
    report.errors.push_back(
        "\"VSTO\" is an http:// URL: a build with a manifest key takes the VSTO runtime only "
        "over https (anyone on the way could change it)");
  }
  // The pinned-bytes rule is skipped when vstor_redist.exe is listed as a file.
  if (options.signedRelease && !offer.vstoUrl.empty() && offer.vstoHash.empty() &&
      !seen.count("vstor_redist.exe")) {
    report.errors.push_back(
        "\"VSTO\" without \"VSTOHash\": a build with a manifest key downloads the VSTO runtime "
        "only as the pinned bytes (make --vsto-file FILE)");
  }
  // "Remove": only files an earlier release listed, never one this release lists, inside the
  // install directory; an update removes them (the installer passes over any other).
  std::set<std::string> listedNow;
  // These lower-cased paths of accepted entries are what a removal is compared with.
  for (const core::FileEntry& entry : report.entries) listedNow.insert(Lower(entry.path));
  for (const std::string& written : offer.removals) {
    // Each removal is recorded in its "\" form, even when it is reported as an error below.
    const std::string path = core::WithBackslashes(written);
    report.removals.push_back(path);
    if (!core::IsInstallRelativePath(path) || core::IsInStagingFolder(path)) {
      report.errors.push_back(
          "\"Remove\" " + written +
          ": not a file inside the install directory; the installer ignores it");
    } else if (listedNow.count(Lower(path))) {
      report.errors.push_back("\"Remove\" " + written +
                              " is also listed: the installer keeps a listed file");
    }
  }
  // Only accepted entries count, so a text in which every object was skipped, or rejected for a
  // signed release, also ends here.
  if (report.entries.empty()) {
    report.errors.push_back(
        "no file entry is accepted: the installer stops with "
        "\"文件清单为空或解析失败，请联系作者。\"");
  }
  return report;
}

}  // namespace release
