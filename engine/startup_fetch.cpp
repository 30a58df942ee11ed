#include "engine/startup_fetch.h"

#include <atomic>
#include <optional>
#include <string>

#include "core/manifest.h"
#include "core/offer.h"
#include "core/random.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "engine/engine_state.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "net/http.h"
#include "system/protected_data.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
namespace {

std::atomic<unsigned long> budgetMs{90000};

std::string ManifestUrl(const std::string& query) {
  return std::string(core::FileServerBaseUrl()) + "install.json" + query;
}

// The fetched manifest, read, and the verdict on it; an empty text when no manifest arrived.
struct Fetched {
  core::Offer offer;
  ManifestTrust trust = ManifestTrust::Trusted;
};

Fetched FetchManifest(unsigned long long deadline, const std::string& installedVersion) {
  Fetched fetched;
  // A release being uploaded pairs an old file with a new one for a moment: a signature that
  // does not match is fetched again once, with its manifest.
  for (int round = 0; round < 2; ++round) {
    // One query for both files, so that a cache keeps or drops them together.
    const std::string query = "?" + std::to_string(core::NextRandom());
    std::string body = net::HttpGetToMemory(
        ManifestUrl(query), {.deadline = deadline, .onProgress = {}, .createTarget = {}});
    if (body.empty()) {
      fetched.offer = {};
      return fetched;
    }
    // A captive portal's page, an error text or a body cut short: the network, not the
    // product, is at fault.
    const core::ManifestShape shape = core::CheckManifestShape(body);
    if (shape != core::ManifestShape::Whole) {
      win::TraceProblem(shape == core::ManifestShape::NotAManifest
                            ? L"not a manifest (no \"{\" first)"
                            : L"manifest cut short (its object never closes)",
                        win::Utf8ToWide(ManifestUrl(query)));
      fetched.offer = {};
      return fetched;
    }
    fetched.offer = core::ReadOffer(std::move(body));
    fetched.trust = FetchAndCheckManifestTrust(fetched.offer, query, deadline, installedVersion);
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

DWORD WINAPI StartupFetch(LPVOID parameter) {
  EngineState& state = *static_cast<EngineState*>(parameter);
  Sleep(300);
  if (!state.quitRequested.load()) FetchOffer(state);
  return 0;
}

void FetchOffer(EngineState& state) {
  const unsigned long long deadline = GetTickCount64() + budgetMs.load();
  // From the protected record only: a user who lowers their own "DisplayVersion" must not make
  // an older signed release acceptable.
  std::optional<std::string> installedVersion;  // nothing: not installed
  if (const auto installed = sys::ReadInstalledCopy()) installedVersion = installed->version;
  const std::string installedVersionText = installedVersion.value_or("");
  Fetched fetched = FetchManifest(deadline, installedVersionText);
  const core::Offer& offer = fetched.offer;
  if (offer.text.empty()) {
    state.phase.store(Phase::Unreachable);
    ShowMessageBox(state, core::text::kCannotReachServer, core::text::kNetworkErrorCaption,
                   MB_ICONERROR | MB_OK);
    state.screen().ShowAll();
    return;
  }
  // Nothing of a manifest that fails its signature check is used: no name, no version, no
  // enabled button.
  if (fetched.trust != ManifestTrust::Trusted) {
    win::TraceProblem(DescribeTrust(fetched.trust), win::Utf8ToWide(ManifestUrl("")));
    const std::string text = RefusalText(fetched.trust, offer.version, installedVersionText);
    {
      ModelLock lock(state.modelMutex);
      state.model.refusalText = text;
    }
    state.phase.store(Phase::Rejected);
    ShowMessageBox(state, text, core::text::kSecurityWarningCaption, MB_ICONERROR | MB_OK);
    state.screen().ShowAll();
    return;
  }

  // Texts and label first, then the phase, then the enabled button, then one repaint.
  const bool versionTagShown = !offer.version.empty();
  const char* label = core::InstallButtonLabel(offer.version, installedVersion);
  {
    ModelLock lock(state.modelMutex);
    state.model.productName = win::Utf8ToWide(offer.NameOrDefault());
    state.model.offer = std::move(fetched.offer);
  }
  state.screen().ShowOffer(versionTagShown, label);
  state.phase.store(Phase::Ready);
  state.screen().EnableInstall();
}

}  // namespace engine
