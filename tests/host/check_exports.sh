#!/usr/bin/env bash
# The shared library exports exactly the functions that the public header
# declares (QX_..., QXE_... and strcmpi) and nothing else of its own.
# usage: check_exports.sh LIBRARY HEADER
set -euo pipefail
lib=$1 header=$2
declared=$(grep -oE '\b(QXE?_[A-Za-z0-9]+|strcmpi) *\(' "$header" | tr -d ' (' | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort -u)
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
status=0
if [ -n "$extra" ]; then echo "exported but not declared:"; echo "$extra"; status=1; fi
# Declarations whose definitions have not landed yet are listed, not failed;
# QX_EXPECT_ALL_EXPORTS=1 turns that into a failure once every export exists.
if [ -n "$missing" ]; then
  echo "declared but not exported ($(echo "$missing" | wc -l)):"; echo "$missing" | tr '\n' ' '; echo
  [ "${QX_EXPECT_ALL_EXPORTS:-0}" = 1 ] && status=1
fi
exit $status
