#!/usr/bin/python3
"""with_agent.py OUTPUT COMMAND...: runs polkit's text agent for this process,
then becomes COMMAND with its output in the file OUTPUT, in a terminal (a
tmux pane of the password-path test).

pkttyagent without --process registers for its parent: so this process
starts it as a child, waits until polkitd has registered it, and then execs
COMMAND, which keeps this process's id and start time and so is the process
the agent answers for. The agent gets the terminal's foreground, so that the
keys typed into it (a password, Ctrl-C, Ctrl-D) reach the agent alone;
COMMAND runs in the background of the same terminal, and the terminal
shows only what the agent says.
"""

import os
import signal
import sys


def main():
    ready_read, ready_write = os.pipe()
    terminal = os.open("/dev/tty", os.O_RDWR)
    agent = os.fork()
    if agent == 0:
        os.close(ready_read)
        os.setpgid(0, 0)
        # A background group may take the foreground only with SIGTTOU held.
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(terminal, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.close(terminal)
        os.set_inheritable(ready_write, True)
        os.execvp("pkttyagent", ["pkttyagent", "--notify-fd", str(ready_write)])
    os.close(ready_write)
    os.close(terminal)
    # The agent closes its end once registered (or when it ends).
    while os.read(ready_read, 1):
        pass
    os.close(ready_read)
    finished, _ = os.waitpid(agent, os.WNOHANG)
    if finished:
        print("with_agent.py: pkttyagent ended without registering", file=sys.stderr)
        sys.exit(1)
    output = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(output, 1)
    os.dup2(output, 2)
    os.close(output)
    os.execvp(sys.argv[2], sys.argv[2:])


main()
