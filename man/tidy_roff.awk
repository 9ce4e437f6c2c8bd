# SPDX-License-Identifier: GPL-2.0-or-later
# Moves and drops the paragraph macros that scdoc writes where no paragraph
# follows, which man and mandoc would only skip with a warning: one before
# the end of an indented block moves after it (the blank line between two
# options stays), and one before a heading, after a heading or after
# another is dropped.
function is_paragraph(line) { return line ~ /^\.(P|PP)$/ }
function is_heading(line) { return line ~ /^\.(SH|SS)( |$)/ }
{
  if (pending && $0 ~ /^\.RE$/) {
    print
    last = $0
    next
  }
  if (pending) {
    pending = 0
    if (!is_paragraph($0) && !is_heading($0)) {
      print ".P"
      last = ".P"
    }
  }
  if (is_paragraph($0)) {
    if (!is_heading(last)) pending = 1
    next
  }
  print
  last = $0
}
