// The install run: preparation, check and download phases, then the integration steps.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/manifest.h"

namespace engine {

class EngineState;

// Thread body (its parameter the EngineState) started by the install command in phase
// Installing: the install run, unless the window was closed meanwhile. Returns 0 in every case.
DWORD WINAPI InstallWorker(LPVOID state);

// The install run on the calling thread, in phase Installing, with the offer on the model; its
// end is left in the state's `runEnd`, `runWarned` and `restartRequested`. An unattended run
// calls it directly.
void InstallRun(EngineState& state);

// What the second half of a run needs from the first.
struct RunValues {
  std::string appName;                 // defaults applied
  std::string appDescription;          // defaults applied
  std::string version;                 // "Vison", may be empty
  std::string vstoUrl;                 // expanded "VSTO" value
  std::string command;                 // "Cmd", unexpanded
  std::string vstoHash;                // "VSTOHash": the pinned SHA-256 of the VSTO runtime
  bool keyed = false;                  // a build with a manifest key: all or nothing
  std::wstring installDir;             // ends with "\"
  std::string rootId;                  // the install directory's identity (win::FolderIdentity)
  std::vector<core::FileEntry> files;  // the accepted entries; their hashes say which bytes may run

  std::wstring TargetOf(const core::FileEntry& entry) const;
  // Where entry is downloaded to before it replaces its target.
  std::wstring StagedPathOf(const core::FileEntry& entry) const;
};

}  // namespace engine
