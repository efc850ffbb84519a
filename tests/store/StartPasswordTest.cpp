// The start password's hash needs the crypto library; a start without a password (most starts)
// never loads it, and a password kept in the old plain form is checked without it.
#include "store/StartPassword.h"

#include <gtest/gtest.h>
#include <link.h>
#include <string>

namespace {

bool CryptoLibraryLoaded()
{
    bool loaded = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::string(info->dlpi_name).find("libcrypto.so") != std::string::npos)
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &loaded);
    return loaded;
}

TEST(StartPassword, TheCryptoLibraryIsLoadedOnlyWhenAHashIsMadeOrChecked)
{
    ASSERT_FALSE(CryptoLibraryLoaded()) << "the test program itself loads the crypto library";
    // Plain stored values and wiping need no library.
    EXPECT_TRUE(store::CheckStartPassword("plain", "plain"));
    EXPECT_FALSE(store::CheckStartPassword("plain", "Plain"));
    EXPECT_FALSE(store::CheckStartPassword("plain", "plain "));
    EXPECT_TRUE(store::CheckStartPassword("", ""));
    CString typed("secret");
    store::WipeText(typed);
    EXPECT_TRUE(typed.IsEmpty());
    EXPECT_FALSE(CryptoLibraryLoaded());

    const CString hashed = store::HashStartPassword("pass");
    EXPECT_TRUE(CryptoLibraryLoaded());
    EXPECT_TRUE(store::IsHashedPassword(hashed)) << hashed.GetString();
    EXPECT_TRUE(store::CheckStartPassword(hashed, "pass"));
    EXPECT_FALSE(store::CheckStartPassword(hashed, "pas"));
}

} // namespace
