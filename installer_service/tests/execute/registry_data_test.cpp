// The value formats of the Registry table.
#include <gtest/gtest.h>

#include "installer_service/execute/registry_actions.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

TEST(RegistryData, TheValuePrefixesChooseTheType) {
  // The format stub turns only the exact text "[N]" into "42". So "#[N]" shows formatting runs
  // before the DWORD parse, and 42 is stored as little-endian 0x2A.
  auto format = [](const std::string& text) { return text == "[N]" ? std::string("42") : text; };
  const std::string nul(1, '\0');
  struct Case {
    std::string value;
    std::optional<RegistryValue> existing;
    uint32_t type;
    std::string data;
  };
  // Existing value for the [~] cases: "[~]new" appends after "old", "new[~]" puts "new" first, and
  // "[~]only[~]" replaces the list.
  const RegistryValue old_list{"v", kRegMultiSz, "old" + nul + nul};
  // "#x0aFF1" has an odd number of hex digits, which gives a leading zero nibble: 00 AF F1. "#-1"
  // is stored as its 32-bit two's complement.
  for (const Case& c : {
           Case{"plain text", std::nullopt, kRegSz, "plain text"},
           Case{"##hash first", std::nullopt, kRegSz, "#hash first"},
           Case{"#%%PATH%;x", std::nullopt, kRegExpandSz, "%PATH%;x"},
           Case{"#[N]", std::nullopt, kRegDword, std::string("\x2A\0\0\0", 4)},
           Case{"#-1", std::nullopt, kRegDword, std::string("\xFF\xFF\xFF\xFF", 4)},
           Case{"#x0aFF1", std::nullopt, kRegBinary, std::string("\x00\xAF\xF1", 3)},
           Case{"a[~]b", std::nullopt, kRegMultiSz, "a" + nul + "b" + nul + nul},
           Case{"[~]new", old_list, kRegMultiSz, "old" + nul + "new" + nul + nul},
           Case{"new[~]", old_list, kRegMultiSz, "new" + nul + "old" + nul + nul},
           Case{"[~]only[~]", old_list, kRegMultiSz, "only" + nul + nul},
       }) {
    SCOPED_TRACE(c.value);
    // The value name "v" is passed through, and only the type and data are checked.
    RegistryValue data = RegistryData("v", c.value, format, c.existing);
    EXPECT_EQ(data.type, c.type);
    EXPECT_EQ(data.data, c.data);
  }
}

}  // namespace
}  // namespace quillset::installer_service
