/*
 * Decides whether a program on disk may be started. OpenTrustedProgram opens it for reading and
 * then either compares its SHA-256 with an expected hash or, when none is given, has
 * WinVerifyTrust check its Authenticode signature. The WinTrust functions are looked up in
 * wintrust.dll once, at first use, and shared by later calls; when any of them is missing, every
 * signature check fails. A signature also needs a complete signer chain and, when a signer is
 * required, that exact display name. On failure the handle is closed and an empty one returned.
 */
#include "net/program_trust.h"

#include <softpub.h>
#include <wintrust.h>

#include "core/manifest.h"
#include "net/sha256.h"
#include "win/system_dlls.h"

namespace net {

namespace {

struct WinTrustFunctions {
  using VerifyTrust = LONG(WINAPI*)(HWND, GUID*, LPVOID);
  using ProvDataFromStateData = CRYPT_PROVIDER_DATA*(WINAPI*)(HANDLE);
  using ProvSignerFromChain = CRYPT_PROVIDER_SGNR*(WINAPI*)(CRYPT_PROVIDER_DATA*, DWORD, BOOL,
                                                            DWORD);
  VerifyTrust verify = nullptr;
  ProvDataFromStateData providerData = nullptr;
  ProvSignerFromChain signer = nullptr;
};

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
  // A module that did not load gives null for every name, so each caller tests each pointer before
  // calling it.
  return module == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const WinTrustFunctions& WinTrust() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const WinTrustFunctions functions = [] {
    const HMODULE wintrust = win::LoadSystemDll(L"wintrust.dll");
    WinTrustFunctions f;
    f.verify = Lookup<WinTrustFunctions::VerifyTrust>(wintrust, "WinVerifyTrust");
    f.providerData =
        Lookup<WinTrustFunctions::ProvDataFromStateData>(wintrust, "WTHelperProvDataFromStateData");
    f.signer =
        Lookup<WinTrustFunctions::ProvSignerFromChain>(wintrust, "WTHelperGetProvSignerFromChain");
    return f;
  }();
  return functions;
}

// The signer's chain as WinVerifyTrust built it ends at a trusted root with no error but the
// unknown revocation state this check does not ask for. Wine's Authenticode policy passes a
// chain whose issuer is nowhere to be found (a partial chain); Windows refuses it.
bool SignerChainIsComplete(const WinTrustFunctions& f, HANDLE stateData) {
  if (f.providerData == nullptr || f.signer == nullptr) return false;
  CRYPT_PROVIDER_DATA* provider = f.providerData(stateData);
  // Signer index 0 and not a countersigner: the file's first primary signature.
  CRYPT_PROVIDER_SGNR* signer = provider == nullptr ? nullptr : f.signer(provider, 0, FALSE, 0);
  if (signer == nullptr || signer->pChainContext == nullptr) return false;
  const DWORD ignored = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  // A status of only CERT_TRUST_REVOCATION_STATUS_UNKNOWN masks to zero and passes; with
  // CERT_TRUST_IS_PARTIAL_CHAIN added, it fails.
  return (signer->pChainContext->TrustStatus.dwErrorStatus & ~ignored) == CERT_TRUST_NO_ERROR;
}

// The simple display name (common name) of the signer's certificate; empty when unknown.
std::wstring SignerName(const WinTrustFunctions& f, HANDLE stateData) {
  using GetNameString = DWORD(WINAPI*)(PCCERT_CONTEXT, DWORD, DWORD, void*, LPWSTR, DWORD);
  static const GetNameString getName =
      Lookup<GetNameString>(win::LoadSystemDll(L"crypt32.dll"), "CertGetNameStringW");
  if (getName == nullptr || f.providerData == nullptr || f.signer == nullptr) return {};
  CRYPT_PROVIDER_DATA* provider = f.providerData(stateData);
  CRYPT_PROVIDER_SGNR* signer = provider == nullptr ? nullptr : f.signer(provider, 0, FALSE, 0);
  if (signer == nullptr || signer->pChainContext == nullptr || signer->pChainContext->cChain == 0 ||
      signer->pChainContext->rgpChain[0]->cElement == 0) {
    return {};
  }
  // Element 0 of the first simple chain is the end certificate, the signer's own.
  PCCERT_CONTEXT leaf = signer->pChainContext->rgpChain[0]->rgpElement[0]->pCertContext;
  wchar_t name[256] = {};
  // The count includes the terminating null, so 1 or less means no name.
  if (getName(leaf, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256) <= 1) return {};
  return name;
}

}  // namespace

bool HasTrustedSignature(HANDLE file, const std::wstring& path,
                         const std::wstring& requiredSigner) {
  const WinTrustFunctions& f = WinTrust();
  if (f.verify == nullptr) return false;

  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;  // the held handle: the bytes checked are the bytes that will start
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation is not asked for, which is why SignerChainIsComplete ignores the revocation bits.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window means no interactive caller: no UI is shown.
  const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
  // The chain and the name are read from the state data that the VERIFY action filled, so they are
  // checked only after it succeeded.
  const bool trusted =
      f.verify(noWindow, &action, &data) == ERROR_SUCCESS &&
      SignerChainIsComplete(f, data.hWVTStateData) &&
      (requiredSigner.empty() || SignerName(f, data.hWVTStateData) == requiredSigner);
  // The close action runs whatever the outcome, releasing the state data that VERIFY kept open for
  // the checks above.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  f.verify(noWindow, &action, &data);
  return trusted;
}

win::FileHandle OpenTrustedProgram(const std::wstring& path, const std::string& expectedHash,
                                   const std::wstring& requiredSigner) {
  // FILE_SHARE_READ only: while this handle is open, nobody else can open the file for writing.
  win::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return file;
  // A non-empty expected hash decides alone and skips the signature; only an empty one falls back
  // to the signature.
  const bool trusted = expectedHash.empty()
                           ? HasTrustedSignature(file.get(), path, requiredSigner)
                           : core::HashesMatch(ComputeHandleSha256(file.get()), expectedHash);
  if (!trusted) file.reset();
  return file;
}

}  // namespace net
