// "trust_root <ca.der>": adds a CA certificate to the machine's trusted roots of this Wine
// prefix, so that programs signed under it pass the installer's signature check (the
// end-to-end tests and the demo trust their throwaway test CA this way).
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  FILE* in = _wfopen(argv[1], L"rb");
  if (in == nullptr) return 3;
  std::vector<BYTE> der;
  BYTE chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    der.insert(der.end(), chunk, chunk + n);
  }
  std::fclose(in);
  HCERTSTORE root =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (root == nullptr) return 4;
  const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(),
                                                      static_cast<DWORD>(der.size()),
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(root, 0);
  return added ? 0 : 5;
}
