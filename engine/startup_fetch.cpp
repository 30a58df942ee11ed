#include "engine/startup_fetch.h"

#include <string>

#include "core/manifest.h"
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

namespace engine {

DWORD WINAPI StartupFetch(LPVOID) {
  Sleep(300);
  if (!WindowAlive()) return 0;
  const std::string url =
      core::ExpandUrlTemplate(std::string(core::FileServerBaseUrl()) + "install.json?[rand]", "");
  const std::string body = net::HttpGetToMemory(url);
  if (body.empty()) {
    startupFetchFailed.exchange(true);
    ShowMessageBox(core::text::kCannotReachServer, core::text::kNetworkErrorCaption,
                   MB_ICONERROR | MB_OK);
    CurrentScreen().ShowAll();
    return 0;
  }
  // Nothing of a manifest that fails its signature check is used: no name, no version, no
  // enabled button.
  if (FetchAndCheckManifestTrust(body) != ManifestTrust::Trusted) {
    manifestRejected.exchange(true);
    ShowMessageBox(core::text::kManifestUnverified, core::text::kSecurityWarningCaption,
                   MB_ICONERROR | MB_OK);
    CurrentScreen().ShowAll();
    return 0;
  }

  const std::string name = core::ManifestValue(body, "AppName");
  const std::string offered = core::ManifestValue(body, "Vison");
  std::string installedVersionText;
  std::string installedLocation;
  const bool installed = sys::ReadInstalledCopy(installedVersionText, installedLocation);
  // Texts and label first, then the flag, then the enabled button, then one repaint.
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
  manifestLoaded.exchange(true);
  CurrentScreen().EnableInstall();
  return 0;
}

}  // namespace engine
