// tessaro-release: makes install.json from a release folder, and checks an install.json the
// way the installer reads it (optionally against local files or the real server).
//
//   tessaro-release make DIR --version V [--name N] [--description D] [--vsto URL]
//                            [--cmd PATH] [--url-template T]
//   tessaro-release check FILE [--installed VERSION] [--files DIR] [--fetch] [--host URL]
//
// Exit code: 0 clean, 1 warnings only, 2 errors.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/release/platform.h"
#include "tools/release/release_manifest.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::cerr << "usage: tessaro-release make DIR --version V [--name N] [--description D]\n"
               "                        [--vsto URL] [--cmd PATH] [--url-template T]\n"
               "       tessaro-release check FILE [--installed VERSION] [--files DIR] [--fetch]\n"
               "                        [--host URL]\n";
  return 2;
}

// --name value pairs and bare flags after the positional argument.
bool ParseOptions(int argc, char** argv, std::map<std::string, std::string>& options) {
  for (int i = 3; i < argc; ++i) {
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
  if (options.count("--url-template")) make.urlTemplate = options["--url-template"];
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
    files.push_back({relative, hash});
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
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "tessaro-release: cannot read " << file.string() << "\n";
    return 2;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  release::CheckOptions check;
  if (options.count("--installed")) check.installedVersion = options["--installed"];
  check.host = options["--host"];
  release::Report report = release::CheckManifest(buffer.str(), check);

  std::size_t index = 0;
  for (const engine::FileEntry& entry : report.entries) {
    ++index;
    std::string relative = entry.path;
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    if (options.count("--files")) {
      const std::string digest = release::FileSha256(fs::path(options["--files"]) / relative);
      if (digest.empty()) {
        report.errors.push_back(entry.path + ": missing in " + options["--files"]);
      } else if (!engine::HashesMatch(digest, entry.hash)) {
        report.errors.push_back(entry.path + ": the local file's hash differs from the manifest");
      }
    }
    if (options.count("--fetch")) {
      std::cerr << "\rfetch " << index << "/" << report.entries.size() << " " << entry.path
                << "\033[K" << std::flush;
      const release::Fetched fetched = release::FetchSha256(entry.url);
      if (!fetched.error.empty()) {
        report.errors.push_back(entry.path + ": " + entry.url + ": " + fetched.error);
      } else if (!engine::HashesMatch(fetched.sha256, entry.hash)) {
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
            << "files (" << report.entries.size() << "):\n";
  for (const engine::FileEntry& entry : report.entries) {
    std::cout << "  entry\t" << entry.path << "\t" << entry.hash << "\t" << entry.url << "\n";
  }
  for (const std::string& warning : report.warnings) std::cout << "warning: " << warning << "\n";
  for (const std::string& error : report.errors) std::cout << "error: " << error << "\n";
  if (!report.errors.empty()) return 2;
  return report.warnings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::map<std::string, std::string> options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  const std::string command = argv[1];
  if (command == "make") return Make(release::PathFromArgument(argv[2]), options);
  if (command == "check") return Check(release::PathFromArgument(argv[2]), options);
  return Usage();
}
