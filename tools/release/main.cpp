// tessaro-release: makes install.json from a release folder, checks an install.json the way
// the installer reads it (optionally against local files or the real server), and signs it
// with the release key that a build with a manifest key requires.
//
//   tessaro-release make DIR --version V [--name N] [--description D] [--vsto URL]
//                            [--vsto-file FILE] [--cmd PATH] [--url-template T]
//                            [--expires DAYS]
//   tessaro-release check FILE [--installed VERSION] [--files DIR] [--fetch] [--host URL]
//                            [--key PUBLIC.pem]
//   tessaro-release keygen PRIVATE.pem PUBLIC.pem
//   tessaro-release sign FILE --key PRIVATE.pem > FILE.sig
//   tessaro-release verify FILE SIG --key PUBLIC.pem
//
// Exit code: 0 clean (valid), 1 warnings only, 2 errors (invalid).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/manifest_signature.h"
#include "tools/release/platform.h"
#include "tools/release/release_manifest.h"

namespace fs = std::filesystem;

namespace {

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

int Usage() {
  std::cerr << "usage: tessaro-release make DIR --version V [--name N] [--description D]\n"
               "                        [--vsto URL] [--vsto-file FILE] [--cmd PATH]\n"
               "                        [--url-template T] [--expires DAYS]\n"
               "       tessaro-release check FILE [--installed VERSION] [--files DIR] [--fetch]\n"
               "                        [--host URL] [--key PUBLIC.pem]\n"
               "       tessaro-release keygen PRIVATE.pem PUBLIC.pem\n"
               "       tessaro-release sign FILE --key PRIVATE.pem > FILE.sig\n"
               "       tessaro-release verify FILE SIG --key PUBLIC.pem\n";
  return 2;
}

// The positional arguments after the command, then --name value pairs and bare flags.
bool ParseArguments(int argc, char** argv, std::vector<std::string>& positional,
                    std::map<std::string, std::string>& options) {
  int i = 2;
  for (; i < argc && std::string(argv[i]).rfind("--", 0) != 0; ++i) positional.push_back(argv[i]);
  for (; i < argc; ++i) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0) return false;
    if (key == "--fetch") {
      options[key] = "1";
    } else if (i + 1 < argc) {
      options[key] = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

int Make(const fs::path& dir, std::map<std::string, std::string>& options) {
  release::MakeOptions make;
  make.version = options["--version"];
  make.name = options.count("--name") ? options["--name"] : "Tessaro";
  make.description = options.count("--description") ? options["--description"] : "让办公更简单";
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
    make.expires = core::FormatIsoDate(core::DateFromDays(TodayDays() + std::stol(days)));
  }
  std::vector<release::ReleaseFile> files;
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(dir, error)) {
    if (!item.is_regular_file()) continue;
    const std::string relative = release::PathText(fs::relative(item.path(), dir));
    if (relative == "install.json") continue;
    const std::string hash = release::FileSha256(item.path());
    if (hash.empty()) {
      std::cerr << "tessaro-release: cannot read " << relative << "\n";
      return 2;
    }
    files.push_back({relative, hash, static_cast<std::uint64_t>(item.file_size(error))});
  }
  if (error) {
    std::cerr << "tessaro-release: cannot read the folder " << dir.string() << "\n";
    return 2;
  }
  const release::MadeManifest made = release::MakeManifest(make, files);
  if (!made.error.empty()) {
    std::cerr << "tessaro-release: refused: " << made.error << "\n";
    return 2;
  }
  std::cout << made.text;
  return 0;
}

int Check(const fs::path& file, std::map<std::string, std::string>& options) {
  const std::optional<std::string> text = ReadAll(file);
  if (!text) {
    std::cerr << "tessaro-release: cannot read " << file.string() << "\n";
    return 2;
  }
  release::CheckOptions check;
  if (options.count("--installed")) check.installedVersion = options["--installed"];
  check.host = options["--host"];
  check.today = core::DateFromDays(TodayDays());
  check.signedRelease = options.count("--key") > 0;
  release::Report report = release::CheckManifest(*text, check);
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
  if (options.count("--fetch")) std::cerr << "\n";

  std::cout << "product:     " << report.productName << "\n"
            << "description: " << report.description << "\n"
            << "version:     " << report.version << "\n"
            << "button:      " << report.buttonLabel << "\n"
            << "VSTO URL:    " << report.vstoUrl << "\n"
            << "command:     " << report.command << "\n"
            << "expires:     " << (report.expires.empty() ? "(none)" : report.expires) << "\n"
            << "files (" << report.entries.size() << "):\n";
  for (const core::FileEntry& entry : report.entries) {
    std::cout << "  entry\t" << entry.path << "\t" << entry.hash << "\t" << entry.url << "\n";
  }
  for (const std::string& warning : report.warnings) std::cout << "warning: " << warning << "\n";
  for (const std::string& error : report.errors) std::cout << "error: " << error << "\n";
  if (!report.errors.empty()) return 2;
  return report.warnings.empty() ? 0 : 1;
}

int Keygen(const std::vector<std::string>& files) {
  const std::string error = release::GenerateSigningKeys(
      release::PathFromArgument(files[0].c_str()), release::PathFromArgument(files[1].c_str()));
  if (!error.empty()) {
    std::cerr << "tessaro-release: " << error << "\n";
    return 2;
  }
  std::cerr << "private key " << files[0] << " (keep it offline), public key " << files[1]
            << " (build the installer with -DTESSARO_MANIFEST_PUBLIC_KEY=" << files[1] << ")\n";
  return 0;
}

int Sign(const fs::path& file, const std::string& key) {
  const std::optional<std::string> text = ReadAll(file);
  if (!text) {
    std::cerr << "tessaro-release: cannot read " << file.string() << "\n";
    return 2;
  }
  const release::Signed made = release::SignData(*text, release::PathFromArgument(key.c_str()));
  if (!made.error.empty()) {
    std::cerr << "tessaro-release: " << made.error << "\n";
    return 2;
  }
  std::cout << core::FormatManifestSignature(made.signature);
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
  if (argc < 3) return Usage();
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  if (!ParseArguments(argc, argv, positional, options)) return Usage();
  const std::string command = argv[1];
  const auto count = positional.size();
  const bool keyed = options.count("--key") > 0;
  if (command == "make" && count == 1) {
    return Make(release::PathFromArgument(positional[0].c_str()), options);
  }
  if (command == "check" && count == 1) {
    return Check(release::PathFromArgument(positional[0].c_str()), options);
  }
  if (command == "keygen" && count == 2 && options.empty()) return Keygen(positional);
  if (command == "sign" && count == 1 && keyed) {
    return Sign(release::PathFromArgument(positional[0].c_str()), options["--key"]);
  }
  if (command == "verify" && count == 2 && keyed) {
    return Verify(release::PathFromArgument(positional[0].c_str()),
                  release::PathFromArgument(positional[1].c_str()), options["--key"]);
  }
  return Usage();
}
