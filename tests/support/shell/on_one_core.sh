#!/bin/sh
# on_one_core.sh COMMAND...: runs the command on one processor, the first of
# those this process may use, as on a machine of a single core (Qt's global
# thread pool then has one thread).
set -eu
cpu=$(/usr/bin/python3 -c 'import os; print(min(os.sched_getaffinity(0)))')
exec taskset -c "$cpu" "$@"
