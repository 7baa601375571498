# Reads include-what-you-use's report (iwyu_tool's output) and prints each include it finds
# unused, as "file: unused: #include ...", and any failure of iwyu itself; exits 1 when there is
# one. `make lint` runs it (awk -v root=TREE/ -f tools/unused_includes.awk REPORT). The includes
# iwyu would add are left to judgement: a file may reach a declaration through the header of the
# thing it uses.
/should remove these lines:/ {
    file = $1
    if (index(file, root) == 1) file = substr(file, length(root) + 1)
    listing = 1
    next
}
/^The full include-list/ { listing = 0 }
listing && /^- / { print file ": unused: " substr($0, 3); found = 1 }
/Assertion failed|error:/ { print; found = 1 }
END { exit found }
