#!/usr/bin/env python3
"""Checks the bundle's Info.plist: well-formed, and the values the Mac
reads from it (usage: check_info_plist.py Info.plist VERSION EXECUTABLE)."""
import plistlib
import sys


def main():
    path, version, executable = sys.argv[1:4]
    with open(path, "rb") as f:
        plist = plistlib.load(f, fmt=plistlib.FMT_XML)
    expected = {
        "CFBundleIdentifier": "de.tivorn.Tivorn",
        "CFBundleName": "Tivorn",
        "CFBundleDisplayName": "Tivorn",
        "CFBundleExecutable": executable,
        "CFBundleIconFile": "Tivorn.icns",
        "CFBundlePackageType": "APPL",
        "CFBundleInfoDictionaryVersion": "6.0",
        "CFBundleShortVersionString": version,
        "CFBundleVersion": version,
        "CFBundleDevelopmentRegion": "de",
        "LSMinimumSystemVersion": "11.0",
        "LSApplicationCategoryType": "public.app-category.utilities",
        "NSHighResolutionCapable": True,
    }
    wrong = []
    for key, value in expected.items():
        if plist.get(key) != value:
            wrong.append(f"{key}: {plist.get(key)!r}, expected {value!r}")
    # Nothing left unconfigured.
    for key, value in plist.items():
        if isinstance(value, str) and "@" in value:
            wrong.append(f"{key}: {value!r} still holds a placeholder")
    if wrong:
        print("\n".join(wrong))
        return 1
    print(f"{path}: {len(plist)} keys, all as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
