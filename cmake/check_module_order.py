#!/usr/bin/env python3
"""Checks that the modules under src/ depend only downward.

The order is the one the top-level CMakeLists.txt builds them in (lowest first). A module may
include the headers of, and link, only itself and the modules before it; the logic modules use
neither the App nor the GUI toolkit. Prints every back edge and exits 1 when there is one.

Usage: check_module_order.py [SOURCE-DIR]
"""

import pathlib
import re
import sys

# The modules below the App that hold logic: portable code that draws nothing.
LOGIC_MODULES = ["data", "clipboard", "media", "update", "pdfsig", "pdfengine", "docs", "pdfedit", "secure", "net", "share"]
# What a logic module must not reach: the App, the toolkit shell, the toolkit itself.
GUI_INCLUDE = re.compile(r'#\s*include\s*[<"](app/|ui/|imgui|backends/imgui)')
GUI_LINK = re.compile(r"\b(orvi_app|orvi_ui|PkgConfig::IMGUI)\b")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z0-9_]+)/', re.MULTILINE)
LINK = re.compile(r"\borvi_([a-z0-9_]+)\b")


def module_orders(cmake_text):
    """Every set(orvi_module_order ...) list of the top-level CMakeLists.txt; the last is the full one."""
    orders = []
    for match in re.finditer(r"set\(orvi_module_order([^)]*)\)", cmake_text):
        orders.append(match.group(1).split())
    return orders


def strip_comments(cmake_text):
    return "\n".join(line.split("#", 1)[0] for line in cmake_text.splitlines())


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    src = root / "src"
    faults = []

    orders = module_orders(strip_comments((root / "CMakeLists.txt").read_text()))
    if not orders:
        print("no orvi_module_order in CMakeLists.txt")
        return 1
    order = orders[-1]
    rank = {module: i for i, module in enumerate(order)}

    # Every room with a CMakeLists.txt has its place in the order.
    for folder in sorted(p.parent.name for p in src.glob("*/CMakeLists.txt")):
        if folder not in rank:
            faults.append(f"src/{folder}: not in the module order of CMakeLists.txt")
    # The shorter orders (the fuzz trees) keep the full order's sequence.
    for other in orders[:-1]:
        ranks = [rank.get(module, -1) for module in other]
        if -1 in ranks or ranks != sorted(ranks):
            faults.append(f"module order {' '.join(other)}: not in the order of {' '.join(order)}")

    for module in order:
        folder = src / module
        if not folder.is_dir():
            continue
        logic = module in LOGIC_MODULES
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8")
            where = path.relative_to(root)
            for used in INCLUDE.findall(text):
                if used in rank and rank[used] > rank[module]:
                    faults.append(f"{where}: includes {used}/, which is above {module}")
            if logic:
                for line in text.splitlines():
                    if GUI_INCLUDE.search(line):
                        faults.append(f"{where}: a logic module includes the GUI: {line.strip()}")
        cmake = folder / "CMakeLists.txt"
        if cmake.exists():
            text = strip_comments(cmake.read_text())
            for used in sorted(set(LINK.findall(text))):
                if used in rank and rank[used] > rank[module]:
                    faults.append(f"{cmake.relative_to(root)}: links orvi_{used}, which is above {module}")
            if logic:
                for used in sorted(set(GUI_LINK.findall(text))):
                    faults.append(f"{cmake.relative_to(root)}: a logic module links {used}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"module order: {len(faults)} back edge(s)")
        return 1
    print(f"module order: {len(order)} modules, every include and link runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
