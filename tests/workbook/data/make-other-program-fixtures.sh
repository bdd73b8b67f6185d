#!/usr/bin/env bash
# Regenerates the workbooks saved by LibreOffice Calc (formula results stored in the file, date
# formats, long numbers) and the openpyxl workbook whose formula has no stored result. openpyxl
# writes the source workbook; soffice --headless opens it, calculates it and saves it as .xlsx
# and as .xls (BIFF8). The tests only read the committed files; nothing here runs at test time.
#
# Each sheet is self-describing where it can be: column A holds the value, column B the text a
# spreadsheet shows for it, so a test compares the two.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import datetime, sys
import openpyxl

out = sys.argv[1]

# Dates and times in the built-in and usual custom formats, numbers beyond a double's digits,
# formulas with number, text and boolean results.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "格式"
ws.append(["值", "显示"])
day = datetime.datetime(2010, 1, 1)
moment = datetime.datetime(2010, 1, 1, 7, 5, 9)
cases = [
    (day, "mm-dd-yy", "1/1/2010"),  # built-in 14, saved by Calc as m/d/yyyy
    (day, 'yyyy"年"m"月"d"日"', "2010年1月1日"),
    (day, "yyyy/m/d", "2010/1/1"),
    (day, "yyyy-mm-dd", "2010-01-01"),
    (day, 'yyyy"年"m"月"', "2010年1月"),
    (day, 'm"月"d"日"', "1月1日"),
    (moment, "h:mm", "7:05"),
    (moment, "hh:mm:ss", "07:05:09"),
    (moment, "yyyy/m/d h:mm", "2010/1/1 7:05"),
    (moment, 'h"时"mm"分"', "7时05分"),
    (moment, "h:mm AM/PM", "7:05 AM"),
    (510105201003031234, "General", "5.10105E+17"),
    (13800138000, "General", "13800138000"),
]
for value, fmt, shown in cases:
    ws.append([value, shown])
    ws.cell(ws.max_row, 1).number_format = fmt
r = ws.max_row + 1
ws.cell(r, 1, "=ROW()-1"); ws.cell(r, 2, str(r - 1))
ws.cell(r + 1, 1, '="学"&"生"'); ws.cell(r + 1, 2, "学生")
ws.cell(r + 2, 1, "=1=1"); ws.cell(r + 2, 2, "TRUE")
wb.save(f"{out}/formats.xlsx")

# A filled roster whose 序号 is a formula and whose 身份证号 is typed as a number.
titles = ["序号", "姓名", "性别", "家庭住址", "联系电话1", "联系电话2", "身份证号", "学籍号",
          "父亲", "母亲", "语种", "特长", "职务", "是否住校", "备注"]
wb = openpyxl.Workbook()
ws = wb.active
ws.append(titles)
for name, gender in [("张三", "男"), ("李小红", "女"), ("王五", "男")]:
    ws.append(["=ROW()-1", name, gender, "成都市", "13800138000", "", 510105201003031234,
               "", "", "", "汉语", "", "", "是", ""])
wb.save(f"{out}/roster-formulas.xlsx")
# The same roster saved by openpyxl only: formulas without stored results.
wb.save("openpyxl-roster-formulas.xlsx")

# Enough distinct long texts, Chinese and Latin, that the .xls string table runs over several
# records and strings break across them.
wb = openpyxl.Workbook()
ws = wb.active
for i in range(160):
    ws.append([("学生家庭住址第%d号" % i) * 5, ("Line %d of a long Latin text " % i) * 3, i])
wb.save(f"{out}/long-texts.xlsx")

# A timetable laid out like the default one, with merged cells as teachers make them: 英语早读
# over Monday to Friday, a double 数学 over two periods, the note over the whole last row.
periods = ["早读", "第一节", "第二节", "第三节", "第四节", "午休", "午读课", "第五节", "第六节",
           "第七节", "第八节", "休息", "小题", "晚一", "晚二", "晚三", "晚四"]
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["节次", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日",
           "课后表一", "课后表二", "课后表三"])
for k, period in enumerate(periods):
    ws.append([period] + ["%s%d" % (d, k + 1) for d in "一二三四五六日"])
ws["B2"] = "英语早读"
ws.merge_cells("B2:F2")
ws["B3"] = "数学"
ws.merge_cells("B3:B4")
ws["C3"] = "语文"
ws["A19"] = "请勿修改本表格的结构，如修改会引起课表加载出错！！！"
ws.merge_cells("A19:K19")
wb.save(f"{out}/timetable-merged.xlsx")

# A roster whose identifiers were typed as numbers that fit (an 11-digit phone, an old 15-digit
# identity number) and whose titles and values carry blanks around them, half- and full-width.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["序号", " 姓名", "性别 ", "家庭住址", "\u3000联系电话1", "联系电话2", "身份证号",
           "学籍号", "父亲", "母亲", "语种", "特长", "职务", "是否住校", "备注\u3000"])
ws.append([1, "张三 ", "男 ", " 成都市", 13800138000, "028-12345678转801", 510105900101123,
           "G510105201003031234", "张父", "张母", "汉语", "", "", "是", ""])
ws.append([2, "\u3000李小红", "\u3000女", "成都市", 13900139000, "", 510105900202246,
           "", "", "", "汉语", "", "", "否", "\u3000 "])
wb.save(f"{out}/roster-numbers.xlsx")
PY

for f in formats roster-formulas long-texts timetable-merged roster-numbers; do
  soffice --headless --calc --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/x" "$work/$f.xlsx" >/dev/null
  soffice --headless --calc --convert-to xls:"MS Excel 97" --outdir "$work/b" "$work/$f.xlsx" >/dev/null
  cp "$work/x/$f.xlsx" "lo-$f.xlsx"
  cp "$work/b/$f.xls" "lo-$f.xls"
done
# Calc's formats workbook written again as a stream, as packaging libraries do when they cannot
# seek back (.NET's streaming packages, Java's zip output): each entry's sizes come after its data
# (data descriptors) and its local header carries zip64 sizes.
/usr/bin/python3 - <<'PY'
import io, zipfile

class Stream(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)

source = zipfile.ZipFile("lo-formats.xlsx")
with open("python-streamed-formats.xlsx", "wb") as f:
    out = zipfile.ZipFile(Stream(f), "w", compression=zipfile.ZIP_DEFLATED)
    for info in source.infolist():
        with out.open(info.filename, "w", force_zip64=True) as part:
            part.write(source.read(info.filename))
    out.close()
PY
ls -l lo-*.xlsx lo-*.xls openpyxl-roster-formulas.xlsx python-streamed-formats.xlsx
