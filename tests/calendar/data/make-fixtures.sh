#!/usr/bin/env bash
# Regenerates the two-week timetable saved by LibreOffice Calc: openpyxl writes the source workbook
# (sheets "第1周" and "第2周" laid out like the default timetable, a merged 英语早读 and a double
# lesson on each), soffice --headless opens it and saves it as .xlsx. Every lesson names its week,
# weekday and period ("1周一3": week 1, Monday, period 3), so a test sees which sheet a cell came
# from. The tests only read the committed file; nothing here runs at test time.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import sys
import openpyxl

out = sys.argv[1]
periods = ["早读", "第一节", "第二节", "第三节", "第四节", "午休", "午读课", "第五节", "第六节",
           "第七节", "第八节", "休息", "小题", "晚一", "晚二", "晚三", "晚四"]
wb = openpyxl.Workbook()
for week in (1, 2):
    ws = wb.active if week == 1 else wb.create_sheet()
    ws.title = "第%d周" % week
    ws.append(["节次", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日",
               "课后表一", "课后表二", "课后表三"])
    for k, period in enumerate(periods):
        ws.append([period] + ["%d周%s%d" % (week, d, k + 1) for d in "一二三四五六日"])
    ws["B2"] = "英语早读" if week == 1 else "语文早读"
    ws.merge_cells("B2:F2")
    ws["C3"] = "数学" if week == 1 else "物理"
    ws.merge_cells("C3:C4")
    ws["A19"] = "请勿修改本表格的结构，如修改会引起课表加载出错！！！"
    ws.merge_cells("A19:K19")
wb.save(f"{out}/timetable-two-weeks.xlsx")
PY

soffice --headless --calc --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/x" \
  "$work/timetable-two-weeks.xlsx" >/dev/null
cp "$work/x/timetable-two-weeks.xlsx" lo-timetable-two-weeks.xlsx
ls -l lo-timetable-two-weeks.xlsx
