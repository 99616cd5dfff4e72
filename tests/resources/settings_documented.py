#!/usr/bin/env python3
"""Every setting the app reads is on the settings page.

Reads the sources for the names handed to the settings accessor (named constants of settings,
literal names on a line that reads a setting, the download-bound helpers), the keys of the bundle's
Settings.plist and the "setting:NAME" links of the bundle's pages, and fails naming each one the
page does not mention as `Name`.
Usage: settings_documented.py SOURCE_ROOT
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
page_path = root / "docs" / "SETTINGS.md"
readme = (root / "README.md").read_text(encoding="utf-8")

NAME = r'([A-Z][A-Za-z0-9]+)'
LITERAL = r'(?:QStringLiteral\(|QLatin1String\()?\s*"' + NAME + '"'
patterns = [
    # kSomethingSetting = "Name", kSettingX = QStringLiteral("Name")
    re.compile(r'\bk\w*Setting\w*\s*=\s*' + LITERAL),
    # the bounds and lists read through helpers
    re.compile(r'\b(?:boundSetting|positiveSetting|schemesSetting)\(\s*' + LITERAL),
]
accessor_line = re.compile(r'Settings::shared\(\)')
literal = re.compile(r'"' + NAME + r'"')

found = {}  # name -> where it was read


def note(name, where):
    found.setdefault(name, where)


for path in sorted((root / "src").rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(root)
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        for pattern in patterns:
            for match in pattern.finditer(line):
                note(match.group(1), f"{rel}:{number}")
        if accessor_line.search(line) and not str(rel).startswith("src/platform/core/Settings"):
            for match in literal.finditer(line):
                note(match.group(1), f"{rel}:{number}")

plist = (root / "resources" / "Settings.plist").read_text(encoding="utf-8")
for match in re.finditer(r'<key>' + NAME + r'</key>', plist):
    note(match.group(1), "resources/Settings.plist")
for page in sorted((root / "resources").rglob("*.html")):
    text = re.sub(r'<!--.*?-->', '', page.read_text(encoding="utf-8"), flags=re.S)
    for match in re.finditer(r'setting:' + NAME, text):
        note(match.group(1), str(page.relative_to(root)))

failures = []
# A scan that finds nothing proves nothing: names read in different ways must be among the finds.
for expected in ("PromoServerHost", "MediaReportTimeoutSeconds", "GridMaximumIconBytes", "InstalledAppSchemes",
                 "AnalyticsKeyTablet", "CFBundleURLSchemes", "MakerWebSiteUrl", "FacebookVideoPagePrefix"):
    if expected not in found:
        failures.append(f"the scan did not find {expected}: its patterns no longer match the code")

if not page_path.is_file():
    failures.append(f"{page_path} is missing")
    page = ""
else:
    page = page_path.read_text(encoding="utf-8")
if "docs/SETTINGS.md" not in readme:
    failures.append("README.md does not link docs/SETTINGS.md")
for name, where in sorted(found.items()):
    if f"`{name}`" not in page:
        failures.append(f"{name} (read at {where}) is not on docs/SETTINGS.md")

for failure in failures:
    print(failure)
print(f"{len(found)} settings read, {len(failures)} problems")
sys.exit(1 if failures else 0)
