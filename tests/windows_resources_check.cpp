// Reads a Windows program's resources back the way Windows does and checks
// them against what the build put in:
//
//   windows_resources_check EXE VERSION DESCRIPTION ORIGINAL_FILENAME
//
// - the version resource: every string that Explorer shows, and the fixed
//   numeric version, against VERSION (major.minor.patch);
// - the application manifest: exactly one, as resource 1 (the one the loader
//   reads), declaring long path support and Windows 10 and leaving the code
//   page alone.
// Prints each mismatch and exits 1 if there is any.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// RT_MANIFEST, in its wide form.
const LPCWSTR MANIFEST = MAKEINTRESOURCEW(24);

// Counts every mismatch reported through fail; main turns any nonzero count into exit status 1, so
// checking goes on after a failure and all mismatches get printed.
int failures = 0;

void fail(const std::string& what)
{
    std::printf("%s\n", what.c_str());
    ++failures;
}

std::wstring wide(const std::string& text)
{
    // The first call, with a null buffer, only measures the UTF-16 length, and the second fills a
    // string of exactly that size; giving an explicit size instead of -1 means no terminating zero
    // is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

std::string narrow(const std::wstring& text)
{
    // Same measure-then-fill pattern as wide, back to UTF-8, so resource text and expected strings
    // are compared byte for byte.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length, nullptr,
                        nullptr);
    return result;
}

void check_version_resource(const std::wstring& exe, const std::string& version,
                            const std::string& description, const std::string& original_filename)
{
    DWORD handle = 0;
    // A zero size means no version resource or an unreadable file; the empty vector is still
    // built, and the size test below short-circuits before GetFileVersionInfoW is called.
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, info.data())) {
        fail("no version resource");
        return;
    }

    const struct {
        const char* name;
        std::string expected;
    } strings[] = {
        {"FileVersion", version},
        {"ProductVersion", version},
        {"ProductName", "tolmsg"},
        {"FileDescription", description},
        {"LegalCopyright", "Copyright (c) 2026 the tolmsg authors"},
        {"OriginalFilename", original_filename},
    };
    for (const auto& string : strings) {
        // Only the string table for language 0409 with code page 04B0 is queried; a table under
        // any other language or code page reports every string as missing.
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + wide(string.name);
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
            fail(std::string(string.name) + ": missing");
            continue;
        }
        // The length counts the terminating zero, when there is one.
        std::wstring text(value, length);
        // Only one trailing zero is dropped, so "tolmsg" followed by a zero compares equal to
        // "tolmsg".
        if (!text.empty() && text.back() == L'\0') text.pop_back();
        if (narrow(text) != string.expected) {
            fail(std::string(string.name) + ": \"" + narrow(text) + "\", expected \"" +
                 string.expected + "\"");
        }
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    unsigned major = 0, minor = 0, patch = 0;
    // Parts missing from VERSION stay 0, so "1.2" is checked as 1.2.0.
    std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch);
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed) {
        fail("no fixed file information");
    } else if (fixed->dwFileVersionMS != (major << 16 | minor) ||
               fixed->dwFileVersionLS != patch << 16 ||
               fixed->dwProductVersionMS != fixed->dwFileVersionMS ||
               fixed->dwProductVersionLS != fixed->dwFileVersionLS) {
        char numbers[100];
        // Unpacks the four 16-bit parts actually found, so the message shows dotted numbers beside
        // VERSION with ".0" appended.
        std::snprintf(numbers, sizeof numbers, "%lu.%lu.%lu.%lu",
                      static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                      static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                      static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
        fail(std::string("numeric version ") + numbers + ", expected " + version + ".0");
    }
}

// Called once per manifest name; an integer ID is stored as its value, a string name as all ones,
// which never equals 1 but still counts toward the total.
BOOL CALLBACK collect_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<ULONG_PTR>*>(names)->push_back(
        IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : ~ULONG_PTR{0});
    return TRUE;
}

void check_manifest(const std::wstring& exe)
{
    // Maps the file only as resource data, so none of its code runs and its imports are not
    // resolved.
    const HMODULE module = LoadLibraryExW(
        exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        fail("cannot load the program's resources");
        return;
    }
    std::vector<ULONG_PTR> names;
    EnumResourceNamesW(module, MANIFEST, collect_name, reinterpret_cast<LONG_PTR>(&names));
    // Fails both when there are several manifests and when the single one has another ID.
    if (names.size() != 1 || names[0] != 1) {
        fail("expected one manifest, resource 1; found " + std::to_string(names.size()));
    }

    // Looked up even after a count failure, so the content checks still run whenever resource 1
    // exists.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MANIFEST);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        fail("manifest resource 1 cannot be read");
    } else {
        // Clauses are matched as exact substrings of the raw bytes, so different spacing, quoting
        // or attribute order counts as absent.
        const std::string manifest(static_cast<const char*>(data), SizeofResource(module, resource));
        const struct {
            const char* text;
            bool wanted;
        } clauses[] = {
            {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
             "true</longPathAware>",
             true},
            {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", true},
            {"activeCodePage", false},
        };
        for (const auto& clause : clauses) {
            // A clause fails when its presence differs from wanted: the first two must appear, and
            // activeCodePage must not appear anywhere.
            if ((manifest.find(clause.text) != std::string::npos) != clause.wanted) {
                fail(std::string("manifest ") + (clause.wanted ? "lacks " : "has ") + clause.text);
            }
        }
    }
    // Reached on every path after a successful load, whether or not checks failed.
    FreeLibrary(module);
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit 2 keeps a usage error apart from exit 1 for mismatches.
    if (argc != 5) {
        std::printf("usage: windows_resources_check EXE VERSION DESCRIPTION ORIGINAL_FILENAME\n");
        return 2;
    }
    // Passing -1 makes the count include the terminating zero, which pop_back removes; CP_ACP
    // matches the encoding of the narrow argv.
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
    std::wstring exe(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, exe.data(), length);
    exe.pop_back();

    check_version_resource(exe, argv[2], argv[3], argv[4]);
    check_manifest(exe);
    // The summary prints only when no check failed; each mismatch was already printed as it was
    // found.
    if (failures == 0) std::printf("%s: version %s and manifest in place\n", argv[1], argv[2]);
    return failures == 0 ? 0 : 1;
}
