"""The setup the campaign runs: a product of many incompressible files, a registry value and a
start-menu shortcut, packed by wixl and built into a whole setup by quillset-build.

The script installs when started plainly and removes when started with REMOVE=TRUE (as its
uninstall entry does); its exit code tells what the installer answered: 0 done, 30 the
installation failed, 31 the removal failed.
"""

import dataclasses
import hashlib
import json
import random
import shutil
import subprocess
from pathlib import Path

PRODUCT_CODE = "{3C9E5B27-6D41-4F0A-9B82-7A1D0E4C5F63}"
UPGRADE_CODE = "{3C9E5B27-6D41-4F0A-9B82-7A1D0E4C5F64}"
REVISION_CODE = "{8E2F4A61-0B3C-4D75-A196-2C5E7F8A9B04}"
TITLE = "Campaign Product"
MAKER_KEY = "Software\\Orvandel Campaign\\Campaign Product"
HEADER = "CA3F0001"  # the command header of the script's "Install Files"

SCRIPT = f"""[setup]
base = setup
package = setup.msi
support = support

[product]
code = {PRODUCT_CODE}
revision = {REVISION_CODE}
title = {TITLE}
media-mode = 1
language-dialog = false
default-language = English

[publisher]
company = Orvandel Campaign
contact = Campaign Support
help-link = https://example.org/campaign/help
update-link = https://example.org/campaign/updates
comments = The product the kill and disk-full campaign installs
version = 1.0.0

[components]
"Program" 4096

[compiler-variables]
BUILDMODE = SFX
LANGUAGE = English

[statements]
Set Variable "SECRET" "a password the exchange file carries"
If "REMOVE" "0" "TRUE" "FALSE"
  Apply Changes "" "RESULT" "FALSE" "TRUE"
  If "RESULT" "0" "COMPLETE" "FALSE"
    Terminate with Exit Code "0"
  End
  Terminate with Exit Code "31"
End
Define Component "Program" "TRUE" "The product's files"
Install Files "*.*" "" "$TARGETDIR$" @header={HEADER}
Apply Changes "" "RESULT" "TRUE" "FALSE"
If "RESULT" "0" "COMPLETE" "FALSE"
  Terminate with Exit Code "0"
End
Terminate with Exit Code "30"
"""


@dataclasses.dataclass
class Setup:
    folder: Path            # the setup as shipped: setup, setup.msi, setup.res, zep.lib
    files: dict             # installed file name below the product folder -> sha256
    digests: dict           # shipped file name -> sha256, what a cached copy must equal

    @property
    def engine(self) -> Path:
        return self.folder / "setup"

    @property
    def package(self) -> Path:
        return self.folder / "setup.msi"


def sha256(path: Path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def _guid(rng: random.Random) -> str:
    text = "%032X" % rng.getrandbits(128)
    return "{%s-%s-4%s-8%s-%s}" % (text[:8], text[8:12], text[13:16], text[17:20], text[20:32])


KEY_PATH = ' KeyPath="yes"'


def _wxs(groups: list, rng: random.Random) -> str:
    components, refs = [], []
    for index, (folder, names) in enumerate(groups):
        files = "".join(
            f'<File Id="f{index}_{n}" Name="{name}" Source="product/{folder}/{name}"{KEY_PATH if n == 0 else ""}/>\n'
            for n, name in enumerate(names))
        components.append((folder, f'<Component Id="c{index}" Guid="{_guid(rng)}">\n{files}</Component>\n'))
        refs.append(f'<ComponentRef Id="c{index}"/>')
    by_folder = {}
    for folder, xml in components:
        by_folder.setdefault(folder, []).append(xml)
    folders = "".join(f'<Directory Id="d_{folder}" Name="{folder}">\n{"".join(xml)}</Directory>\n'
                      for folder, xml in by_folder.items())
    settings = (f'<Component Id="Settings" Guid="{_guid(rng)}">\n'
                f'<RegistryValue Root="HKCU" Key="{MAKER_KEY}" Name="Installed" Type="string" '
                f'Value="[INSTALLDIR]" KeyPath="yes"/>\n'
                f'<Shortcut Id="Start" Name="{TITLE}" Description="Starts it" '
                f'Target="[INSTALLDIR]{groups[0][0]}\\{groups[0][1][0]}"/>\n'
                '</Component>\n')
    refs.append('<ComponentRef Id="Settings"/>')
    return f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
<Product Id="{PRODUCT_CODE}" Name="{TITLE}" Language="1033" Version="1.0.0"
         Manufacturer="Orvandel Campaign" UpgradeCode="{UPGRADE_CODE}">
<Package InstallerVersion="200" Compressed="yes"/>
<Media Id="1" Cabinet="product.cab" EmbedCab="yes"/>
<Directory Id="TARGETDIR" Name="SourceDir">
<Directory Id="ProgramFilesFolder">
<Directory Id="INSTALLDIR" Name="{TITLE}">
{folders}</Directory>
</Directory>
<Directory Id="ProgramMenuFolder">
{settings}</Directory>
</Directory>
<Feature Id="Complete" Level="1">{"".join(refs)}</Feature>
</Product>
</Wix>
"""


def build(bin_dir: Path, work: Path, file_count: int, total_bytes: int) -> Setup:
    """Builds the product's package and its setup below `work`; the same arguments give the
    same files, so a seed replays against the same setup. A setup built before from the same
    arguments and the same engine is reused."""
    stamp = work / "setup.json"
    key = [file_count, total_bytes, sha256(bin_dir / "quillset")]
    if stamp.is_file():
        saved = json.loads(stamp.read_text())
        if saved["key"] == key:
            return Setup(folder=Path(saved["folder"]), files=saved["files"], digests=saved["digests"])
    setup = _build(bin_dir, work, file_count, total_bytes)
    stamp.write_text(json.dumps({"key": key, "folder": str(setup.folder), "files": setup.files,
                                 "digests": setup.digests}))
    return setup


def _build(bin_dir: Path, work: Path, file_count: int, total_bytes: int) -> Setup:
    rng = random.Random(f"campaign-product-{file_count}-{total_bytes}")
    project = work / "project"
    shutil.rmtree(project, ignore_errors=True)
    shutil.rmtree(work / "setup", ignore_errors=True)
    (project / "support").mkdir(parents=True)
    files, groups = {}, []
    folders = ("bin", "data", "docs")
    per_component = 10
    for start in range(0, file_count, per_component):
        folder = folders[(start // per_component) % len(folders)]
        names = []
        for n in range(start, min(start + per_component, file_count)):
            name = f"file{n:04d}.bin"
            size = rng.randint(total_bytes // file_count // 2, total_bytes // file_count * 3 // 2)
            path = project / "product" / folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(rng.randbytes(size))  # incompressible: the package is as big as the files
            files[f"{folder}/{name}"] = sha256(path)
            names.append(name)
        groups.append((folder, names))
    (project / "product.wxs").write_text(_wxs(groups, rng))
    (project / "setup.qsp").write_text(SCRIPT)
    (project / "support" / "readme.txt").write_text("The campaign product.\n")
    subprocess.run(["wixl", "-o", "setup.msi", "product.wxs"], cwd=project, check=True,
                   stdout=subprocess.DEVNULL)
    folder = work / "setup"
    subprocess.run([str(bin_dir / "quillset-build"), str(project / "setup.qsp"), "-o", str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    # Interactive runs alone load the window library; the campaign's runs are silent.
    digests = {name: sha256(folder / name) for name in ("setup", "setup.msi", "setup.res", "zep.lib")}
    return Setup(folder=folder, files=files, digests=digests)
