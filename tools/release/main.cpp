// tessaro-release: makes install.json from a release folder, checks an install.json the way
// the installer reads it (optionally against local files or the real server), and signs it
// with the release key that a build with a manifest key requires. "--help" lists the commands,
// their options and examples.
//
// Exit code: 0 clean (valid), 1 warnings only, 2 errors (invalid) or a command line not
// understood.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>  // the build defines NOMINMAX
#endif

#include "core/manifest_signature.h"
#include "core/offer.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "tools/release/platform.h"
#include "tools/release/release_manifest.h"
#include "tools/release/strict_json.h"

namespace fs = std::filesystem;

namespace {

// The tool writes UTF-8 (Chinese texts of the manifest): a Windows console shows it only when
// told so.
void UseUtf8Console() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
}

// Days since 1970-01-01 of today's UTC date.
long TodayDays() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(now).count() / 24);
}

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The SHA-256 of the DER bytes of a PEM public key (what "openssl pkey -pubin -outform DER |
// sha256sum" prints): a short name to tell keys apart, as keygen and check show it. Empty when
// the file holds no PEM public key.
std::string PemFingerprint(std::string_view pem) {
  const std::string_view begin = "-----BEGIN PUBLIC KEY-----";
  const std::string_view end = "-----END PUBLIC KEY-----";
  if (pem.substr(0, begin.size()) != begin) return {};
  const std::size_t stop = pem.find(end);
  if (stop == std::string_view::npos) return {};
  std::string body;
  for (std::size_t i = begin.size(); i < stop; ++i) {
    if (!std::isspace(static_cast<unsigned char>(pem[i]))) body += pem[i];
  }
  const auto der = core::DecodeBase64(body);
  return der ? release::Sha256Hex(std::string(der->begin(), der->end())) : std::string();
}

std::string PublicKeyFingerprint(const fs::path& pem) {
  const std::optional<std::string> text = ReadAll(pem);
  return text ? PemFingerprint(*text) : std::string();
}

constexpr char kHelp[] =
    "tessaro-release: install.json for a release of Tessaro, checked as the installer reads it\n"
    "\n"
    "  make DIR --version V [--name N] [--description D] [--vsto URL] [--vsto-file FILE]\n"
    "           [--cmd PATH] [--url-template T] [--expires DAYS] [--keep-junk] [-o FILE]\n"
    "      install.json listing every file of DIR with its SHA-256 and size; -o writes FILE\n"
    "      whole or not at all (without it: standard output). V is numbers and dots.\n"
    "  check FILE [--installed VERSION] [--previous MANIFEST-or-URL] [--files DIR]\n"
    "            [--key PUBLIC.pem] [--fetch (--host URL | --installer EXE)]\n"
    "      what the installer will do with FILE; --files compares the local files, --fetch\n"
    "      fetches install.json (and with --key install.json.sig), every listed file and the\n"
    "      VSTO runtime from the server --host names or EXE was built for; --key checks\n"
    "      FILE.sig and what a keyed installer refuses.\n"
    "  keygen PRIVATE.pem PUBLIC.pem [--password-file FILE]\n"
    "      a new release signing key pair (RSA-3072); never replaces a file; with a password\n"
    "      file the private key is encrypted.\n"
    "  sign FILE --key PRIVATE.pem [--password-file FILE] [-o FILE.sig]\n"
    "      the signature a keyed installer wants beside install.json; an encrypted key opens\n"
    "      with the first line of the password file.\n"
    "  verify FILE SIG --key PUBLIC.pem\n"
    "  inspect EXE\n"
    "      the file server and website a built installer talks to, and the SHA-256\n"
    "      fingerprints of the manifest keys it carries.\n"
    "  publish DIR --version V --key PRIVATE.pem --out OUT [--expires DAYS (90)]\n"
    "          [--previous MANIFEST-or-URL] [--installer EXE] [the options of make]\n"
    "          [--password-file FILE]\n"
    "      all of it at once: install.json made, signed, checked as the keyed installer will,\n"
    "      laid out in the new folder OUT as the server serves it (install.json, its .sig,\n"
    "      V/<files>); --previous: V must be newer, and what it had that V drops is listed;\n"
    "      --installer: the signing key must be one EXE carries.\n"
    "\n"
    "tessaro-release help COMMAND (or COMMAND --help) explains one command, URL templates\n"
    "([host], [vision], [rand]) and the server's layout. Options take their value after a\n"
    "blank or after \"=\".\n"
    "\n"
    "Exit code: 0 clean, 1 warnings only, 2 errors or a command line not understood.\n"
    "\n"
    "Examples:\n"
    "  tessaro-release make release/ --version 1.0.0.8 --vsto '[host]vsto/vstor_redist.exe' \\\n"
    "      --vsto-file vstor_redist.exe --expires 90 -o install.json\n"
    "  tessaro-release sign install.json --key release-private.pem -o install.json.sig\n"
    "  tessaro-release check install.json --key release-public.pem --files release/\n"
    "  tessaro-release check install.json --key release-public.pem --fetch\n"
    "  tessaro-release publish release/ --version 1.0.0.8 --key release-private.pem \\\n"
    "      --vsto '[host][vision]/vstor_redist.exe' --out upload/ --previous "
    "upload-1.0.0.7/install.json\n";

// The commands: how many positional arguments, the options taking a value, the bare flags.
struct Command {
  const char* name;
  std::size_t positional;
  std::set<std::string> options;
  std::set<std::string> flags;
};
const Command kCommands[] = {
    {"make",
     1,
     {"--version", "--name", "--description", "--vsto", "--vsto-file", "--cmd", "--url-template",
      "--expires", "-o"},
     {"--keep-junk"}},
    {"check",
     1,
     {"--installed", "--files", "--host", "--key", "--previous", "--installer"},
     {"--fetch"}},
    {"keygen", 2, {"--password-file"}, {}},
    {"sign", 1, {"--key", "--password-file", "-o"}, {"--test-manifest"}},
    {"verify", 2, {"--key"}, {}},
    {"inspect", 1, {}, {}},
    {"publish",
     1,
     {"--version", "--key", "--out", "--expires", "--previous", "--name", "--description", "--vsto",
      "--vsto-file", "--cmd", "--password-file", "--url-template", "--installer"},
     {"--keep-junk", "--remove-dropped"}},
};

// What each command does, for "help COMMAND" and "COMMAND --help".
const std::map<std::string, std::string> kCommandHelp = {
    {"make",
     "make DIR --version V [--name N] [--description D] [--vsto URL] [--vsto-file FILE]\n"
     "     [--cmd PATH] [--url-template T] [--expires DAYS] [--keep-junk] [-o FILE]\n"
     "  install.json listing every file of DIR with its SHA-256 and size. URLs are templates the\n"
     "  installer expands: [host] is its file server (\"https://dl.example.com/tessaro/\", with\n"
     "  its trailing /), [vision] the release's version V, [rand] a random number against\n"
     "  caches. The default template \"[host][vision]/\" + path wants the server laid out as\n"
     "  install.json and install.json.sig at the top and every file under V/. --expires DAYS\n"
     "  (at most 3650; over 180 warned) writes \"Expires\". .git/, .svn/, .DS_Store, Thumbs.db,\n"
     "  desktop.ini and *~ are left out, each named (--keep-junk lists them too).\n"},
    {"check",
     "check FILE [--installed VERSION] [--previous MANIFEST-or-URL] [--files DIR] [--key "
     "PUBLIC.pem]\n"
     "      [--fetch (--host URL | --installer EXE)]\n"
     "  what the installer will do with FILE. --installed: the button label (and, with --key, an\n"
     "  error for a version older than that); --previous: an error unless FILE is newer;\n"
     "  --files compares the local files; --key checks FILE.sig and what a keyed installer\n"
     "  refuses; --fetch fetches install.json (with --key its .sig), every listed file and the\n"
     "  VSTO runtime from the server that --host names or that --installer EXE was built for,\n"
     "  and warns when the served manifest expires within 14 days.\n"},
    {"keygen",
     "keygen PRIVATE.pem PUBLIC.pem [--password-file FILE]\n"
     "  a new release signing key pair (RSA-3072); never replaces a file. With --password-file\n"
     "  the private key is encrypted with the file's first line (AES-256).\n"},
    {"sign",
     "sign FILE --key PRIVATE.pem [--password-file FILE] [--test-manifest] [-o FILE.sig]\n"
     "  the signature a keyed installer wants beside install.json; refuses a manifest without\n"
     "  \"Expires\" or with a past one (a keyed installer refuses it), unless --test-manifest\n"
     "  says it is signed to test exactly that.\n"},
    {"verify", "verify FILE SIG --key PUBLIC.pem\n  whether SIG signs FILE under the key.\n"},
    {"inspect",
     "inspect EXE\n"
     "  what EXE is; for an installer, the file server and website it talks to (an http://\n"
     "  server marks a test build) and the SHA-256 fingerprints of the manifest keys it "
     "carries.\n"},
    {"publish",
     "publish DIR --version V --key PRIVATE.pem --out OUT [--expires DAYS (90)]\n"
     "        [--previous MANIFEST-or-URL [--remove-dropped]] [--installer EXE]\n"
     "        [the options of make] [--password-file FILE]\n"
     "  install.json made, signed, checked as the keyed installer will, and laid out in the new\n"
     "  folder OUT as the server serves it (install.json, its .sig, V/<files>). OUT must not lie\n"
     "  in DIR, nor DIR in OUT. --previous: V must be newer, and what the previous release had\n"
     "  that this one drops is listed (--remove-dropped: and removed by an update, as the\n"
     "  manifest's \"Remove\" list says; only files the previous release listed, inside the\n"
     "  install directory); --installer EXE: the signing key must be one EXE carries. Prints\n"
     "  the signing key's fingerprint.\n"},
};

int CommandLineError(const std::string& what) {
  std::cerr << "tessaro-release: " << what << "\n(tessaro-release --help lists every option)\n";
  return 2;
}

// Edits between a and b (for "did you mean").
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The positional arguments and the options of command; false (after saying why) when an
// option is unknown, lacks its value, or the count of positional arguments is wrong.
bool ParseArguments(const Command& command, int argc, char** argv,
                    std::vector<std::string>& positional,
                    std::map<std::string, std::string>& options) {
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    // "--opt=value" as well as "--opt value".
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      const std::string name = argument.substr(0, equals);
      if (command.flags.count(name)) {
        CommandLineError(name + " takes no value");
        return false;
      }
      if (command.options.count(name)) {
        options[name] = argument.substr(equals + 1);
        continue;
      }
      argument = name;  // unknown: named below
    }
    if (command.flags.count(argument)) {
      options[argument] = "1";
    } else if (command.options.count(argument)) {
      if (i + 1 >= argc) {
        CommandLineError(argument + " needs a value");
        return false;
      }
      options[argument] = argv[++i];
    } else {
      std::string nearest;
      for (const auto* known : {&command.options, &command.flags}) {
        for (const std::string& option : *known) {
          if (Distance(argument, option) <= 2 &&
              (nearest.empty() || Distance(argument, option) < Distance(argument, nearest))) {
            nearest = option;
          }
        }
      }
      CommandLineError("unknown option " + argument + " for " + command.name +
                       (nearest.empty() ? std::string() : " (did you mean " + nearest + "?)"));
      return false;
    }
  }
  if (positional.size() != command.positional) {
    CommandLineError(std::string(command.name) + " takes " + std::to_string(command.positional) +
                     " argument" + (command.positional == 1 ? "" : "s") +
                     " before its options, not " + std::to_string(positional.size()));
    return false;
  }
  return true;
}

// Writes text to file whole or not at all: under another name first, then renamed over it, so
// that a refusal or a full disk never leaves an empty or half install.json.
bool WriteAtomically(const fs::path& file, const std::string& text) {
  fs::path fresh = file;
  fresh += ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(fresh, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(fresh, file, error);
  if (error) fs::remove(fresh, error);
  return !error;
}

// The made text to -o FILE, else to standard output.
int Output(std::map<std::string, std::string>& options, const std::string& text) {
  if (!options.count("-o")) {
    std::cout << text;
    return 0;
  }
  if (!WriteAtomically(release::PathFromArgument(options["-o"].c_str()), text)) {
    std::cerr << "tessaro-release: cannot write " << options["-o"] << "\n";
    return 2;
  }
  return 0;
}

// Signed manifests are replayable until "Expires": at most ten years, over half a year warned;
// a served one that expires within two weeks is warned of.
constexpr long kMostExpiryDays = 3650;
constexpr long kLongExpiryDays = 180;
constexpr long kExpiryWarningDays = 14;

// What tools and file managers leave in a folder, never a product file: version control,
// Finder's and Explorer's own files, editors' backups.
bool IsJunk(const std::string& name, bool directory) {
  if (directory) return name == ".git" || name == ".svn" || name == ".hg";
  return name == ".DS_Store" || name == "Thumbs.db" || name == "desktop.ini" ||
         (!name.empty() && name.back() == '~');
}

// install.json for the release folder dir into text (and the files it lists, relative with "/",
// into listed); 0, or 2 after saying why not.
int MakeText(const fs::path& dir, std::map<std::string, std::string>& options, std::string& text,
             std::vector<std::string>* listed = nullptr,
             const std::set<std::string>* removeDroppedFrom = nullptr) {
  release::MakeOptions make;
  make.version = options["--version"];
  make.name = options.count("--name") ? options["--name"] : core::text::kDefaultAppName;
  make.description = options.count("--description") ? options["--description"]
                                                    : core::text::kDefaultAppDescription;
  make.vsto = options["--vsto"];
  make.command = options["--cmd"];
  // The runtime the "VSTO" URL serves, pinned: a keyed installer runs only those bytes.
  if (options.count("--vsto-file")) {
    make.vstoHash = release::FileSha256(options["--vsto-file"]);
    if (make.vstoHash.empty()) {
      std::cerr << "tessaro-release: cannot read " << options["--vsto-file"] << "\n";
      return 2;
    }
  }
  if (options.count("--url-template")) make.urlTemplate = options["--url-template"];
  if (options.count("--expires")) {
    const std::string& days = options["--expires"];
    if (days.empty() || days.size() > 5 ||
        days.find_first_not_of("0123456789") != std::string::npos) {
      std::cerr << "tessaro-release: --expires takes a number of days\n";
      return 2;
    }
    // A signed manifest stays valid until then: whoever gets hold of it can serve it again.
    if (std::stol(days) > kMostExpiryDays) {
      std::cerr << "tessaro-release: --expires " << days << " is more than ten years ("
                << kMostExpiryDays << " days)\n";
      return 2;
    }
    if (std::stol(days) > kLongExpiryDays) {
      std::cerr << "warning: --expires " << days << ": the signed manifest can be replayed "
                << "that long; " << kLongExpiryDays << " days or less is usual\n";
    }
    make.expires = core::FormatIsoDate(core::DateFromDays(TodayDays() + std::stol(days)));
  }
  std::vector<release::ReleaseFile> files;
  std::error_code error;
  for (auto item = fs::recursive_directory_iterator(dir, error);
       !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
    const std::string relative = release::PathText(fs::relative(item->path(), dir));
    if (!options.count("--keep-junk") &&
        IsJunk(item->path().filename().string(), item->is_directory())) {
      std::cerr << "warning: left out " << relative << (item->is_directory() ? "/" : "")
                << " (not a product file; --keep-junk lists it)\n";
      if (item->is_directory()) item.disable_recursion_pending();
      continue;
    }
    if (!item->is_regular_file()) continue;
    if (relative == "install.json") continue;
    const std::string hash = release::FileSha256(item->path());
    if (hash.empty()) {
      std::cerr << "tessaro-release: cannot read " << relative << "\n";
      return 2;
    }
    files.push_back({relative, hash, static_cast<std::uint64_t>(item->file_size(error))});
    if (listed != nullptr) listed->push_back(relative);
  }
  if (error) {
    std::cerr << "tessaro-release: cannot read the folder " << dir.string() << "\n";
    return 2;
  }
  // What the release before listed and this one does not: removed on update ("Remove").
  if (removeDroppedFrom != nullptr) {
    std::set<std::string> now;
    for (const release::ReleaseFile& file : files) now.insert(core::WithBackslashes(file.path));
    for (const std::string& path : *removeDroppedFrom) {
      if (!now.count(path)) make.removals.push_back(path);
    }
  }
  const release::MadeManifest made = release::MakeManifest(make, files);
  if (!made.error.empty()) {
    std::cerr << "tessaro-release: refused: " << made.error << "\n";
    return 2;
  }
  text = made.text;
  return 0;
}

int Make(const fs::path& dir, std::map<std::string, std::string>& options) {
  std::string text;
  const int code = MakeText(dir, options, text);
  return code != 0 ? code : Output(options, text);
}

// What a built program is, from its bytes: a Tessaro installer carries its build information
// and its window class; the uninstaller carries the build information only.
struct BuiltProgram {
  bool read = false;
  bool tessaro = false;    // the build information is there
  bool installer = false;  // and it is the installer
  std::string server;
  std::string website;
  std::vector<std::string> fingerprints;  // of the manifest keys it carries
};

BuiltProgram ReadBuiltProgram(const fs::path& exe) {
  BuiltProgram program;
  const std::optional<std::string> bytes = ReadAll(exe);
  if (!bytes) return program;
  program.read = true;
  const std::size_t at = bytes->find(core::kBuildInfoMarker);
  if (at == std::string::npos) return program;
  program.tessaro = true;
  program.installer = bytes->find(core::text::kWindowClass) != std::string::npos;
  const std::size_t start = at + std::string_view(core::kBuildInfoMarker).size();
  const std::string info = bytes->substr(start, bytes->find('\0', start) - start);
  const auto field = [&info](const std::string& name) {
    const std::size_t from = info.find(name + "=");
    if (from == std::string::npos) return std::string();
    const std::size_t value = from + name.size() + 1;
    return info.substr(value, info.find(';', value) - value);
  };
  program.server = field("server");
  program.website = field("website");
  // Only whole keys: the program's own code holds the PEM header and footer as texts too.
  for (const std::string_view key : core::PemPublicKeys(*bytes)) {
    const std::string fingerprint = PemFingerprint(key);
    if (!fingerprint.empty()) program.fingerprints.push_back(fingerprint);
  }
  return program;
}

// A manifest from a file or an http(s) URL; nothing when it cannot be had.
std::optional<std::string> ReadManifestFrom(const std::string& fileOrUrl) {
  if (fileOrUrl.rfind("http://", 0) == 0 || fileOrUrl.rfind("https://", 0) == 0) {
    const release::Fetched fetched = release::FetchSha256(fileOrUrl, true);
    if (!fetched.error.empty()) return std::nullopt;
    return fetched.body;
  }
  return ReadAll(release::PathFromArgument(fileOrUrl.c_str()));
}

// The version of the release before (--previous) into check; false after saying why not.
bool TakePreviousVersion(std::map<std::string, std::string>& options,
                         release::CheckOptions& check) {
  if (!options.count("--previous")) return true;
  const std::optional<std::string> before = ReadManifestFrom(options["--previous"]);
  if (!before) {
    std::cerr << "tessaro-release: cannot read the previous manifest " << options["--previous"]
              << "\n";
    return false;
  }
  check.previousVersion = core::ReadOffer(*before).version;
  return true;
}

// What the server serves as install.json (and, for a keyed build, its .sig) against the local
// copy: a release is published only when the installer gets exactly what was checked.
void CheckServedManifest(const std::string& text, const std::string& host,
                         std::map<std::string, std::string>& options, release::Report& report) {
  const std::string& base = host;
  const release::Fetched served = release::FetchSha256(base + "install.json", true);
  if (!served.error.empty()) {
    report.errors.push_back("server: " + base + "install.json: " + served.error +
                            ": upload install.json (after the files it lists)");
    return;
  }
  if (served.body != text) {
    report.errors.push_back("server: " + base +
                            "install.json differs from the checked file: upload this one, with "
                            "its .sig");
  }
  // Users stop getting it the day after "Expires": publish a new one before.
  const std::string expires = core::ReadOffer(served.body).expires;
  if (const auto date = core::ParseIsoDate(expires)) {
    const long left = core::DaysSinceEpoch(*date) - TodayDays();
    if (left < kExpiryWarningDays) {
      report.warnings.push_back("server: the served install.json expires on " + expires + " (" +
                                std::to_string(left) +
                                " days): keyed installers refuse it after that; publish again");
    }
  }
  if (!options.count("--key")) return;
  const std::string sigUrl = base + core::kSignatureFileName;
  const release::Fetched sig = release::FetchSha256(sigUrl, true);
  if (!sig.error.empty()) {
    report.errors.push_back("server: " + sigUrl + ": " + sig.error +
                            ": every keyed installer shows \"安全警告\"; upload the .sig with "
                            "install.json");
    return;
  }
  const auto bytes = core::ParseManifestSignature(sig.body);
  const std::string problem =
      !bytes ? "is not a signature file"
             : release::VerifyData(served.body, *bytes,
                                   release::PathFromArgument(options["--key"].c_str()));
  if (!problem.empty()) {
    report.errors.push_back("server: " + sigUrl + " does not sign the served install.json (" +
                            problem + "): every keyed installer shows \"安全警告\"");
  }
}

int Check(const fs::path& file, std::map<std::string, std::string>& options) {
  const std::optional<std::string> text = ReadAll(file);
  if (!text) {
    std::cerr << "tessaro-release: cannot read " << file.string() << "\n";
    return 2;
  }
  release::CheckOptions check;
  if (options.count("--installed")) check.installedVersion = options["--installed"];
  // The server checked is the release manager's, never a default of this tool's build.
  if (options.count("--installer")) {
    const BuiltProgram installer = ReadBuiltProgram(options["--installer"]);
    if (!installer.installer) {
      return CommandLineError(options["--installer"] + " is not a Tessaro installer");
    }
    if (!options.count("--host")) options["--host"] = installer.server;
  }
  if (options.count("--fetch") && !options.count("--host")) {
    return CommandLineError(
        "check --fetch needs --host URL or --installer EXE: the server to check");
  }
  if (options.count("--host") && !options["--host"].empty() && options["--host"].back() != '/') {
    options["--host"] += '/';  // "[host]" ends with its "/": URLs are joined to it
  }
  check.host = options["--host"];
  check.today = core::DateFromDays(TodayDays());
  check.signedRelease = options.count("--key") > 0;
  if (!TakePreviousVersion(options, check)) return 2;
  release::Report report = release::CheckManifest(*text, check);
  // What a JSON parser says: the installer's reader forgives what other tools do not, and
  // takes the first of two keys where they take the last.
  for (const std::string& problem : release::StrictJsonProblems(*text)) {
    report.errors.push_back(problem);
  }
  if (check.signedRelease) {
    // The signature beside the file, checked as the installer built with this key will.
    const fs::path signature = release::PathFromArgument((file.string() + ".sig").c_str());
    const std::optional<std::string> sig = ReadAll(signature);
    const auto bytes = sig ? core::ParseManifestSignature(*sig) : std::nullopt;
    const std::string problem =
        !sig     ? "no " + signature.string() + " beside it"
        : !bytes ? signature.string() + " is not a signature file"
                 : release::VerifyData(*text, *bytes,
                                       release::PathFromArgument(options["--key"].c_str()));
    if (!problem.empty()) report.errors.push_back("signature: " + problem);
  }

  std::size_t index = 0;
  for (const core::FileEntry& entry : report.entries) {
    ++index;
    std::string relative = entry.path;
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    if (options.count("--files")) {
      const std::string digest = release::FileSha256(fs::path(options["--files"]) / relative);
      if (digest.empty()) {
        report.errors.push_back(entry.path + ": missing in " + options["--files"]);
      } else if (!core::HashesMatch(digest, entry.hash)) {
        report.errors.push_back(entry.path + ": the local file's hash differs from the manifest");
      }
    }
    if (options.count("--fetch")) {
      std::cerr << "\rfetch " << index << "/" << report.entries.size() << " " << entry.path
                << "\033[K" << std::flush;
      const release::Fetched fetched = release::FetchSha256(entry.url);
      if (!fetched.error.empty()) {
        report.errors.push_back(entry.path + ": " + entry.url + ": " + fetched.error);
      } else if (!core::HashesMatch(fetched.sha256, entry.hash)) {
        report.errors.push_back(entry.path + ": the served file's hash differs from the manifest");
      }
    }
  }
  if (options.count("--fetch")) {
    std::cerr << "\n";
    // The VSTO runtime, as an installer without it downloads it.
    if (!report.vstoUrl.empty()) {
      const release::Fetched vsto = release::FetchSha256(report.vstoUrl);
      if (!vsto.error.empty()) {
        report.errors.push_back("VSTO: " + report.vstoUrl + ": " + vsto.error +
                                ": installs where the runtime is missing end with a warning");
      } else if (!report.vstoHash.empty() && !core::HashesMatch(vsto.sha256, report.vstoHash)) {
        report.errors.push_back("VSTO: " + report.vstoUrl +
                                ": the served runtime's hash differs from \"VSTOHash\": keyed "
                                "installers refuse it");
      }
    }
    CheckServedManifest(*text, check.host, options, report);
  }

  std::cout << "product:     " << report.productName << "\n"
            << "description: " << report.description << "\n"
            << "version:     " << report.version << "\n"
            << "button:      " << report.buttonLabel << "\n"
            << "VSTO URL:    " << report.vstoUrl << "\n"
            << "command:     " << report.command << "\n"
            << "expires:     " << (report.expires.empty() ? "(none)" : report.expires) << "\n"
            << (check.signedRelease ? "key:         " +
                                          PublicKeyFingerprint(
                                              release::PathFromArgument(options["--key"].c_str())) +
                                          "\n"
                                    : std::string())
            << "files (" << report.entries.size() << "):\n";
  for (const core::FileEntry& entry : report.entries) {
    std::cout << "  entry\t" << entry.path << "\t" << entry.hash << "\t" << entry.url << "\n";
  }
  for (const std::string& path : report.removals) std::cout << "  remove\t" << path << "\n";
  for (const std::string& warning : report.warnings) std::cout << "warning: " << warning << "\n";
  for (const std::string& error : report.errors) std::cout << "error: " << error << "\n";
  if (!report.errors.empty()) return 2;
  return report.warnings.empty() ? 0 : 1;
}

bool ReadPassword(std::map<std::string, std::string>& options,
                  std::optional<std::string>& password);

int Keygen(const std::vector<std::string>& files, std::map<std::string, std::string>& options) {
  std::optional<std::string> password;
  if (!ReadPassword(options, password)) return 2;
  if (password && password->empty())
    return CommandLineError("the password file's first line is empty");
  const std::string error = release::GenerateSigningKeys(
      release::PathFromArgument(files[0].c_str()), release::PathFromArgument(files[1].c_str()),
      password ? &*password : nullptr);
  if (!error.empty()) {
    std::cerr << "tessaro-release: " << error << "\n";
    return 2;
  }
  std::cerr << "private key " << files[0] << " (keep it offline, with a backup), public key "
            << files[1] << " (build the installer with -DTESSARO_MANIFEST_PUBLIC_KEY=" << files[1]
            << ")\n";
  std::cout << "public key SHA-256 fingerprint: "
            << PublicKeyFingerprint(release::PathFromArgument(files[1].c_str())) << "\n";
  return 0;
}

// The password of an encrypted key: the first line of --password-file, never the command line
// (where other users see it). False after saying why it cannot be read.
bool ReadPassword(std::map<std::string, std::string>& options,
                  std::optional<std::string>& password) {
  if (!options.count("--password-file")) return true;
  password = ReadAll(release::PathFromArgument(options["--password-file"].c_str()));
  if (!password) {
    std::cerr << "tessaro-release: cannot read " << options["--password-file"] << "\n";
    return false;
  }
  password = password->substr(0, password->find_first_of("\r\n"));
  return true;
}

int Sign(const fs::path& file, std::map<std::string, std::string>& options) {
  const std::string key = options["--key"];
  const std::optional<std::string> text = ReadAll(file);
  if (!text) {
    std::cerr << "tessaro-release: cannot read " << file.string() << "\n";
    return 2;
  }
  // A keyed installer refuses a manifest without "Expires" or past it: signing one would only
  // make a signature nobody can use (or one valid for ever).
  const std::string expires = core::ReadOffer(*text).expires;
  const auto date = core::ParseIsoDate(expires);
  // (--test-manifest: signed as it is, to show that keyed installers refuse it.)
  if (!options.count("--test-manifest")) {
    if (!date) {
      std::cerr << "tessaro-release: " << file.string()
                << (expires.empty() ? " has no \"Expires\"" : " has an unreadable \"Expires\"")
                << ": make it with --expires DAYS\n";
      return 2;
    }
    if (core::DaysSinceEpoch(*date) < TodayDays()) {
      std::cerr << "tessaro-release: \"Expires\" " << expires << " has passed\n";
      return 2;
    }
  }
  std::optional<std::string> password;
  if (!ReadPassword(options, password)) return 2;
  const release::Signed made = release::SignData(*text, release::PathFromArgument(key.c_str()),
                                                 password ? &*password : nullptr);
  if (!made.error.empty()) {
    std::cerr << "tessaro-release: " << made.error << "\n";
    return 2;
  }
  return Output(options, core::FormatManifestSignature(made.signature));
}

// A path without a trailing separator (which iterates as an empty last part).
fs::path WithoutTrailingSeparator(fs::path path) {
  path = path.lexically_normal();
  return path.has_filename() || !path.has_parent_path() ? path : path.parent_path();
}

// True when path is base or lies below it (both absolute and normal).
bool Within(const fs::path& pathGiven, const fs::path& baseGiven) {
  const fs::path path = WithoutTrailingSeparator(pathGiven);
  const fs::path base = WithoutTrailingSeparator(baseGiven);
  const auto [baseEnd, pathAt] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  static_cast<void>(pathAt);
  return baseEnd == base.end();
}

// The paths a manifest lists, "\\" separators, for what a release drops.
std::set<std::string> ListedPaths(const std::string& manifest) {
  std::set<std::string> paths;
  for (const core::FileEntry& entry : core::ReadOffer(manifest).files) paths.insert(entry.path);
  return paths;
}

// From a release folder to a tree ready to upload: install.json made, signed, checked as the
// keyed installer will check it, and laid out as the server serves it (install.json and its
// .sig at the top, the files under <version>/). With --previous (a manifest file or URL), the
// paths the previous release listed that this one drops.
int Publish(const fs::path& dir, std::map<std::string, std::string>& options) {
  if (!options.count("--key") || !options.count("--out")) {
    return CommandLineError("publish needs --key PRIVATE.pem and --out DIR");
  }
  if (options.count("--url-template")) {
    return CommandLineError(
        "publish lays files out as the default URL template wants them; use "
        "make for another template");
  }
  if (!options.count("--expires")) options["--expires"] = "90";
  const fs::path out = release::PathFromArgument(options["--out"].c_str());
  std::error_code error;
  // Before anything is written: a tree inside the release folder would be listed and copied
  // into itself, and a release folder inside the tree would be published into its own upload.
  const fs::path realDir = fs::weakly_canonical(dir, error);
  const fs::path realOut = fs::weakly_canonical(out, error);
  if (Within(realOut, realDir) || Within(realDir, realOut)) {
    return CommandLineError("--out " + out.string() + " and the release folder " + dir.string() +
                            " must not lie one in the other");
  }
  if (fs::exists(out, error) && !fs::is_empty(out, error)) {
    return CommandLineError(out.string() + " is not empty: publish writes a new tree only");
  }
  release::CheckOptions check;
  std::optional<std::string> before;
  if (options.count("--previous")) {
    before = ReadManifestFrom(options["--previous"]);
    if (!before) {
      std::cerr << "tessaro-release: cannot read the previous manifest " << options["--previous"]
                << "\n";
      return 2;
    }
    check.previousVersion = core::ReadOffer(*before).version;
  }
  std::optional<BuiltProgram> installer;
  if (options.count("--installer")) {
    installer = ReadBuiltProgram(options["--installer"]);
    if (!installer->installer) {
      return CommandLineError(options["--installer"] + " is not a Tessaro installer");
    }
  }
  if (options.count("--remove-dropped") && !before) {
    return CommandLineError("--remove-dropped needs --previous: the release whose files it drops");
  }
  std::string text;
  std::vector<std::string> listed;
  const std::set<std::string> previousPaths =
      before ? ListedPaths(*before) : std::set<std::string>();
  if (const int code = MakeText(dir, options, text, &listed,
                                options.count("--remove-dropped") ? &previousPaths : nullptr);
      code != 0) {
    return code;
  }
  std::optional<std::string> password;
  if (!ReadPassword(options, password)) return 2;
  const release::Signed made = release::SignData(
      text, release::PathFromArgument(options["--key"].c_str()), password ? &*password : nullptr);
  if (!made.error.empty()) {
    std::cerr << "tessaro-release: " << made.error << "\n";
    return 2;
  }
  // Checked as the keyed installer will check it, with the public half of the signing key.
  const fs::path publicPem =
      fs::temp_directory_path() / ("tessaro-publish-" + std::to_string(TodayDays()) + "-" +
                                   std::to_string(text.size()) + ".pem");
  const std::string fingerprint = PemFingerprint(made.publicPem);
  std::cout << "signing key SHA-256 fingerprint: " << fingerprint << "\n";
  if (installer && std::find(installer->fingerprints.begin(), installer->fingerprints.end(),
                             fingerprint) == installer->fingerprints.end()) {
    std::cout << "error: " << options["--installer"]
              << (installer->fingerprints.empty()
                      ? " carries no manifest key (it uses manifests unsigned)"
                      : " does not carry this signing key: its installers would show "
                        "\"安全警告\"")
              << "\n";
    std::cerr << "tessaro-release: not published: the errors above\n";
    return 2;
  }
  check.today = core::DateFromDays(TodayDays());
  check.signedRelease = true;
  release::Report report = release::CheckManifest(text, check);
  for (const std::string& problem : release::StrictJsonProblems(text)) {
    report.errors.push_back(problem);
  }
  const std::string problem = WriteAtomically(publicPem, made.publicPem)
                                  ? release::VerifyData(text, made.signature, publicPem)
                                  : "cannot write " + publicPem.string();
  fs::remove(publicPem, error);
  if (!problem.empty()) report.errors.push_back("signature: " + problem);
  for (const std::string& warning : report.warnings) std::cout << "warning: " << warning << "\n";
  for (const std::string& error : report.errors) std::cout << "error: " << error << "\n";
  if (!report.errors.empty()) {
    std::cerr << "tessaro-release: not published: the errors above\n";
    return 2;
  }

  // Only the listed files: what the manifest does not list is never uploaded.
  const fs::path files = out / options["--version"];
  fs::create_directories(files, error);
  for (const std::string& relative : listed) {
    if (error) break;
    const fs::path to = files / release::PathFromArgument(relative.c_str());
    fs::create_directories(to.parent_path(), error);
    if (!error) fs::copy_file(dir / release::PathFromArgument(relative.c_str()), to, error);
  }
  if (error || !WriteAtomically(out / "install.json", text) ||
      !WriteAtomically(out / core::kSignatureFileName,
                       core::FormatManifestSignature(made.signature))) {
    std::cerr << "tessaro-release: cannot write " << out.string() << "\n";
    return 2;
  }
  if (before) {
    const std::set<std::string> now = ListedPaths(text);
    const std::string previousVersion = core::ReadOffer(*before).version;
    std::size_t dropped = 0;
    for (const std::string& path : ListedPaths(*before)) {
      if (now.count(path)) continue;
      std::cout << "dropped since " << previousVersion << ": " << path << "\n";
      ++dropped;
    }
    if (dropped > 0 && options.count("--remove-dropped")) {
      std::cout << dropped << " file(s) dropped: an update removes them (\"Remove\")\n";
    } else if (dropped > 0) {
      std::cout << dropped << " file(s) dropped: an update leaves them on users' machines "
                << "(until Uninstall.exe removes them); publish with --remove-dropped to have "
                << "an update remove them\n";
    }
  }
  std::cout << "published " << options["--version"] << " (" << report.entries.size()
            << " files) in " << out.string() << "\n"
            << "upload " << files.filename().string()
            << "/ first, then install.json and install.json.sig together\n";
  return report.warnings.empty() ? 0 : 1;
}

// What a built program is; for an installer, what it talks to and which manifest keys it
// carries: its build information and the fingerprints of the PEM public keys in its resources.
int Inspect(const fs::path& exe) {
  const BuiltProgram program = ReadBuiltProgram(exe);
  if (!program.read) {
    std::cerr << "tessaro-release: cannot read " << exe.string() << "\n";
    return 2;
  }
  if (!program.tessaro) {
    std::cerr << "tessaro-release: " << exe.string()
              << " is no Tessaro program of this release (no build information in it)\n";
    return 2;
  }
  if (!program.installer) {
    std::cout << exe.string() << ": not an installer (the uninstaller, or another program of "
              << "this release): it carries no server and no manifest key\n";
    return 1;
  }
  std::cout << "installer\n"
            << "file server: " << program.server << "\n"
            << "website:     " << program.website << "\n";
  if (program.fingerprints.empty())
    std::cout << "manifest keys: none (manifests are used unsigned)\n";
  for (const std::string& fingerprint : program.fingerprints) {
    std::cout << "manifest key SHA-256 fingerprint: " << fingerprint << "\n";
  }
  // A server over plain http is the loopback demo's or a test's, never a release's.
  if (program.server.rfind("http://", 0) == 0 || program.fingerprints.empty()) {
    std::cout << "warning: a test build ("
              << (program.fingerprints.empty() ? "no manifest key" : "its file server is http://")
              << "): not for users\n";
    return 1;
  }
  return 0;
}

int Verify(const fs::path& file, const fs::path& signature, const std::string& key) {
  const std::optional<std::string> text = ReadAll(file);
  const std::optional<std::string> sig = ReadAll(signature);
  const auto bytes = sig ? core::ParseManifestSignature(*sig) : std::nullopt;
  const std::string problem =
      !text    ? "cannot read " + file.string()
      : !sig   ? "cannot read " + signature.string()
      : !bytes ? signature.string() + " is not a signature file"
               : release::VerifyData(*text, *bytes, release::PathFromArgument(key.c_str()));
  std::cout << (problem.empty() ? "valid" : "invalid: " + problem) << "\n";
  return problem.empty() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  UseUtf8Console();
  // "help", "--help": everything; "help COMMAND" or "COMMAND --help": that command.
  const std::string first = argc > 1 ? argv[1] : "";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h" || (i == 1 && argument == "help")) {
      const std::string about = i == 1 ? (argc > 2 ? argv[2] : "") : first;
      const auto help = kCommandHelp.find(about);
      std::cout << (help != kCommandHelp.end() ? help->second : std::string(kHelp));
      return 0;
    }
  }
  if (argc < 2) {
    return CommandLineError(
        "a command is needed: make, check, keygen, sign, verify, inspect, publish");
  }
  const std::string name = argv[1];
  const Command* command = nullptr;
  std::string nearest;
  for (const Command& known : kCommands) {
    if (name == known.name) command = &known;
    if (Distance(name, known.name) <= 2 &&
        (nearest.empty() || Distance(name, known.name) < Distance(name, nearest))) {
      nearest = known.name;
    }
  }
  if (command == nullptr) {
    return CommandLineError("unknown command " + name +
                            (nearest.empty() ? std::string() : " (did you mean " + nearest + "?)"));
  }
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  if (!ParseArguments(*command, argc, argv, positional, options)) return 2;
  const bool keyed = options.count("--key") > 0;
  if ((name == "sign" || name == "verify") && !keyed) {
    return CommandLineError(name + " needs --key");
  }
  if (name == "make") return Make(release::PathFromArgument(positional[0].c_str()), options);
  if (name == "check") return Check(release::PathFromArgument(positional[0].c_str()), options);
  if (name == "keygen") return Keygen(positional, options);
  if (name == "sign") return Sign(release::PathFromArgument(positional[0].c_str()), options);
  if (name == "inspect") return Inspect(release::PathFromArgument(positional[0].c_str()));
  if (name == "publish") {
    return Publish(release::PathFromArgument(positional[0].c_str()), options);
  }
  return Verify(release::PathFromArgument(positional[0].c_str()),
                release::PathFromArgument(positional[1].c_str()), options["--key"]);
}
