#include "engine/startup_fetch.h"

#include <atomic>
#include <string>

#include "core/manifest.h"
#include "core/random.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "core/version.h"
#include "engine/installer_state.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "engine/screen.h"
#include "net/http.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
namespace {

std::atomic<unsigned long> budgetMs{90000};

std::string ManifestUrl(const std::string& query) {
  return std::string(core::FileServerBaseUrl()) + "install.json" + query;
}

// The fetched manifest and the verdict on it; an empty body when no manifest arrived.
struct Fetched {
  std::string body;
  ManifestTrust trust = ManifestTrust::Trusted;
};

Fetched FetchManifest(unsigned long long deadline, const std::string& installedVersion) {
  Fetched fetched;
  // A release being uploaded pairs an old file with a new one for a moment: a signature that
  // does not match is fetched again once, with its manifest.
  for (int round = 0; round < 2; ++round) {
    // One query for both files, so that a cache keeps or drops them together.
    const std::string query = "?" + std::to_string(core::NextRandom());
    fetched.body = net::HttpGetToMemory(
        ManifestUrl(query), {.deadline = deadline, .onProgress = {}, .createTarget = {}});
    if (fetched.body.empty()) return fetched;
    // A captive portal's page, an error text or a body cut short: the network, not the
    // product, is at fault.
    const core::ManifestShape shape = core::CheckManifestShape(fetched.body);
    if (shape != core::ManifestShape::Whole) {
      win::TraceProblem(shape == core::ManifestShape::NotAManifest
                            ? L"not a manifest (no \"{\" first)"
                            : L"manifest cut short (its object never closes)",
                        win::Utf8ToWide(ManifestUrl(query)));
      fetched.body.clear();
      return fetched;
    }
    fetched.trust = FetchAndCheckManifestTrust(fetched.body, query, deadline, installedVersion);
    if (fetched.trust != ManifestTrust::WrongSignature) break;
  }
  return fetched;
}

// The text of the security box for a refused manifest.
std::string RefusalText(ManifestTrust trust, const std::string& offered,
                        const std::string& installed) {
  if (trust != ManifestTrust::OlderThanInstalled) return core::text::kManifestUnverified;
  return core::text::kOfferOlderPrefix + offered + core::text::kOfferOlderMiddle + installed +
         core::text::kOfferOlderSuffix;
}

}  // namespace

unsigned long SetStartupFetchBudget(unsigned long milliseconds) {
  return budgetMs.exchange(milliseconds);
}

DWORD WINAPI StartupFetch(LPVOID) {
  Sleep(300);
  if (WindowAlive()) FetchOffer();
  return 0;
}

void FetchOffer() {
  const unsigned long long deadline = GetTickCount64() + budgetMs.load();
  std::string installedVersionText;
  std::string installedLocation;
  const bool installed = sys::ReadInstalledCopy(installedVersionText, installedLocation);
  const Fetched fetched = FetchManifest(deadline, installedVersionText);
  const std::string& body = fetched.body;
  if (body.empty()) {
    phase.store(Phase::Unreachable);
    ShowMessageBox(core::text::kCannotReachServer, core::text::kNetworkErrorCaption,
                   MB_ICONERROR | MB_OK);
    CurrentScreen().ShowAll();
    return;
  }
  // Nothing of a manifest that fails its signature check is used: no name, no version, no
  // enabled button.
  if (fetched.trust != ManifestTrust::Trusted) {
    win::TraceProblem(DescribeTrust(fetched.trust), win::Utf8ToWide(ManifestUrl("")));
    const std::string text =
        RefusalText(fetched.trust, core::ManifestValue(body, "Vison"), installedVersionText);
    {
      ModelLock lock(ModelMutex());
      Model().refusalText = text;
    }
    phase.store(Phase::Rejected);
    ShowMessageBox(text, core::text::kSecurityWarningCaption, MB_ICONERROR | MB_OK);
    CurrentScreen().ShowAll();
    return;
  }

  const std::string name = core::ManifestValue(body, "AppName");
  const std::string offered = core::ManifestValue(body, "Vison");
  // Texts and label first, then the phase, then the enabled button, then one repaint.
  {
    ModelLock lock(ModelMutex());
    Model().manifestText = body;
    Model().offeredVersion = offered;
    if (!name.empty()) Model().productName = win::Utf8ToWide(name);
  }
  const bool newer = !offered.empty() && core::CompareVersions(offered, installedVersionText) > 0;
  CurrentScreen().ShowOffer(!offered.empty(), !installed ? nullptr
                                              : newer    ? core::text::kUpdate
                                                         : core::text::kReinstall);
  phase.store(Phase::Ready);
  CurrentScreen().EnableInstall();
}

}  // namespace engine
