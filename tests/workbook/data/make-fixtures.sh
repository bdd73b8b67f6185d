#!/usr/bin/env bash
# Regenerates the workbooks in this folder that other programs wrote (openpyxl for .xlsx, xlwt for
# .xls, both from Debian's packages). The tests only read the committed files; nothing here runs at
# test time.
set -euo pipefail
cd "$(dirname "$0")"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! dpkg-query -W -f='${Status}' python3-openpyxl python3-xlwt 2>/dev/null | grep -q 'install ok installed'; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends python3-openpyxl python3-xlwt
fi
/usr/bin/python3 - <<'PY'
import datetime
import openpyxl
import xlwt

# openpyxl: shared strings, numbers, a boolean, a date, a cell beyond column Z, an empty row in
# between, and a second sheet that must not be read. (Formulas: make-other-program-fixtures.sh.)
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "学生花名册"
ws.append(["序号", "姓名", "联系电话1", "身高", "住校", "入学"])
ws.append([1, "张三", 13800138000, 1.75, True, datetime.date(2024, 9, 1)])
ws.append([2, "李 四", "013800138000", -0.5, False, None])
ws["AB6"] = "远端"
ws["C7"] = 1e21
ws["D7"] = 0.1 + 0.2
other = wb.create_sheet("第二页")
other["A1"] = "不该读到"
wb.save("openpyxl-basic.xlsx")

# xlwt (BIFF8 .xls): text, whole and fractional numbers, a boolean, Chinese text.
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("名单")
for c, t in enumerate(["序号", "姓名", "联系电话1", "身高"]):
    sheet.write(0, c, t)
sheet.write(1, 0, 1)
sheet.write(1, 1, "王五")
sheet.write(1, 2, 13800138000)
sheet.write(1, 3, 1.75)
sheet.write(3, 27, "AB4")
book.add_sheet("第二页").write(0, 0, "不该读到")
book.save("xlwt-basic.xls")
PY
ls -l openpyxl-basic.xlsx xlwt-basic.xls
