#include "engine/startup_fetch.h"

#include <string>

#include "engine/engine_texts.h"
#include "engine/installer_state.h"
#include "engine/manifest.h"
#include "engine/manifest_trust.h"
#include "engine/message_box.h"
#include "net/http.h"
#include "net/url_template.h"
#include "net/version.h"
#include "system/text_encoding.h"
#include "system/uninstall_entry.h"
#include "ui/ui_texts.h"

namespace engine {

DWORD WINAPI StartupFetch(LPVOID) {
  Sleep(300);
  if (!WindowAlive()) return 0;
  const std::string url =
      net::ExpandUrlTemplate(std::string(net::FileServerBaseUrl()) + "install.json?[rand]", "");
  const std::string body = net::HttpGetToMemory(url);
  if (body.empty()) {
    startupFetchFailed.exchange(true);
    ShowMessageBox(text::kCannotReachServer, text::kNetworkErrorCaption, MB_ICONERROR | MB_OK);
    RequestRepaint();
    return 0;
  }
  // Nothing of a manifest that fails its signature check is used: no name, no version, no
  // enabled button.
  if (FetchAndCheckManifestTrust(body) != ManifestTrust::Trusted) {
    manifestRejected.exchange(true);
    ShowMessageBox(text::kManifestUnverified, text::kSecurityWarningCaption, MB_ICONERROR | MB_OK);
    RequestRepaint();
    return 0;
  }

  const std::string name = ManifestValue(body, "AppName");
  const std::string offered = ManifestValue(body, "Vison");
  std::string installedVersionText;
  std::string installedLocation;
  const bool installed = sys::ReadInstalledCopy(installedVersionText, installedLocation);
  {
    // Texts and label first, then the flag, then the enabled button, then one repaint.
    StateLock lock(StateMutex());
    manifestText = body;
    offeredVersion = offered;
    if (!name.empty()) productName = win::Utf8ToWide(name);
    if (!offered.empty() && versionTag != nullptr) versionTag->visible = true;
    if (installed && installButton != nullptr && WindowAlive()) {
      const bool newer =
          !offered.empty() && net::CompareVersions(offered, installedVersionText) > 0;
      installButton->label = newer ? ui::text::kUpdate : ui::text::kReinstall;
    }
  }
  manifestLoaded.exchange(true);
  {
    StateLock lock(StateMutex());
    if (installButton != nullptr && WindowAlive()) installButton->state = ui::ElementState::Normal;
  }
  RequestRepaint();
  return 0;
}

}  // namespace engine
