// The elevated installer runs programs from a folder that ordinary users may write: before it
// starts one it holds the file against writers and checks that these are the expected bytes.
#pragma once
#include <windows.h>

#include <string>

#include "win/handles.h"

namespace net {

// Opens path for reading with read sharing only, so that until the handle is closed nobody can
// write, replace or delete the file. The handle is returned only when, read through it, the
// file's SHA-256 equals expectedHash (ASCII case ignored), or, when expectedHash is empty, the
// file carries a valid Authenticode signature that chains to a trusted root. Otherwise (missing,
// open for writing elsewhere, other bytes, unsigned) the handle is empty and nothing may run.
// With requiredSigner, a signature counts only when its signing certificate's simple display
// name (its common name) is exactly that publisher.
win::FileHandle OpenTrustedProgram(const std::wstring& path, const std::string& expectedHash,
                                   const std::wstring& requiredSigner = {});

// WinVerifyTrust with the generic Authenticode policy over an open file: no UI, no revocation
// check and no network retrieval (machines without internet still install). False when the
// signature is missing, invalid, untrusted, of another signer than requiredSigner (when given),
// or WinTrust cannot be loaded.
bool HasTrustedSignature(HANDLE file, const std::wstring& path,
                         const std::wstring& requiredSigner = {});

}  // namespace net
