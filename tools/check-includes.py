#!/usr/bin/env python3
# Every source names the system header of each POSIX call and constant it uses. A header that
# happens to include another is no promise (a C library point release stopped including
# <fcntl.h> from <sys/mount.h>), and batched compilation hides a missing include whenever an
# earlier source of the batch has it: so this reads the sources rather than compiling them.
# Ambiguous names (open, close, read, link, poll...) count only when called as ::name(.
import os,re,sys
root=os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
files=[]
for top in ('src','tests','bench','fuzz','tools'):
    for folder,_,names in os.walk(os.path.join(root,top)):
        files+=[os.path.join(folder,n) for n in sorted(names) if re.search(r'\.(cpp|h|c)$',n)]
files.sort()
G=r'(?<![\w.>:])(?:::)?'   # global or unqualified call
Q=r'(?<![\w.>:])::'        # must be ::-qualified (ambiguous names)
rules={
 'fcntl.h':[G+r'(openat|openat2|fcntl|posix_fadvise)\s*\(', Q+r'open\s*\(', r'\bO_(RDONLY|WRONLY|RDWR|CREAT|EXCL|TRUNC|APPEND|NONBLOCK|CLOEXEC|DIRECTORY|NOFOLLOW|PATH|NOATIME|NOCTTY|TMPFILE)\b', r'\bAT_(FDCWD|SYMLINK_NOFOLLOW|REMOVEDIR|EMPTY_PATH|STATX_\w+|NO_AUTOMOUNT|SYMLINK_FOLLOW)\b', r'\bF_(GETFL|SETFL|GETFD|SETFD|DUPFD_CLOEXEC|OFD_\w+|SETLK\w*|GETLK)\b'],
 'sys/stat.h':[r'\bstruct statx?\b(?!\s*[;*&])', G+r'(fstatat|lstat|fstat|mkdirat|fchmod|fchmodat|mkfifo|mkfifoat|umask|statx|utimensat|futimens)\s*\(', Q+r'(stat|mkdir|chmod)\s*\(', r'\bS_IS(REG|DIR|LNK|FIFO|SOCK|CHR|BLK)\b', r'\bS_IF\w+\b', r'\bS_I[RWX](USR|GRP|OTH)\b'],
 'unistd.h':[G+r'(unlinkat|getuid|geteuid|getegid|getgid|pipe2|_exit|lseek|ftruncate|symlinkat|readlinkat|sysconf|fsync|fdatasync|dup2|faccessat|linkat|fchdir|getcwd|execv|execvp|execve|usleep|isatty|getppid|setsid|fchown|lchown|pread|pwrite|getpid)\s*\(', Q+r'(close|unlink|pipe|fork|symlink|readlink|rmdir|chdir|dup|access|link|sleep|truncate|chown|read|write|setuid)\s*\(', r'\b_SC_\w+\b', r'\bSTD(IN|OUT|ERR)_FILENO\b'],
 'stdio.h':[G+r'(renameat2|renameat)\s*\(', r'\bRENAME_(NOREPLACE|EXCHANGE)\b'],
 'sys/mount.h':[G+r'(umount2)\s*\(', Q+r'(mount|umount)\s*\(', r'\bMS_(BIND|REC|PRIVATE|RDONLY|REMOUNT|SLAVE|NOSUID)\b', r'\bMNT_DETACH\b'],
 'sys/inotify.h':[r'\binotify_(init1?|add_watch|rm_watch)\s*\(', r'\bIN_(CREATE|DELETE|MOVED_\w+|MODIFY|CLOSE_WRITE|NONBLOCK|CLOEXEC|Q_OVERFLOW|IGNORED|ISDIR|ONLYDIR|DONT_FOLLOW|EXCL_UNLINK|ATTRIB|MOVE_SELF|DELETE_SELF|UNMOUNT)\b', r'struct inotify_event'],
 'sched.h':[G+r'unshare\s*\(', r'\bCLONE_NEW\w+\b'],
 'dirent.h':[G+r'(opendir|fdopendir|readdir|closedir|rewinddir|dirfd)\s*\(', r'\bstruct dirent\b', r'\bDT_(DIR|REG|LNK|UNKNOWN)\b'],
 'sys/wait.h':[G+r'(waitpid|wait4)\s*\(', r'\bW(IFEXITED|EXITSTATUS|IFSIGNALED|TERMSIG|NOHANG)\b'],
 'sys/xattr.h':[G+r'(getxattr|setxattr|lgetxattr|lsetxattr|fgetxattr|fsetxattr|listxattr|llistxattr|flistxattr|removexattr)\s*\('],
 'sys/statvfs.h':[r'\bstruct statvfs\b(?!\s*[;*&])', G+r'f?statvfs\s*\('],
 'sys/vfs.h':[r'\bstruct statfs\b(?!\s*[;*&])', G+r'fstatfs\s*\(', Q+r'statfs\s*\('],
 'sys/ioctl.h':[G+r'ioctl\s*\('],
 'sys/syscall.h':[r'\bSYS_\w+\b'],
 'sys/sysmacros.h':[G+r'(major|minor|makedev)\s*\('],
 'spawn.h':[r'\bposix_spawn\w*'],
 'sys/resource.h':[r'\bstruct rusage\b', r'\bgetrusage\s*\(', r'\bsetrlimit\s*\(', r'\bRLIMIT_\w+'],
 'sys/mman.h':[G+r'(mmap|munmap|madvise)\s*\(', r'\bMAP_(PRIVATE|SHARED|FAILED|ANONYMOUS)\b'],
 'poll.h':[r'\bstruct pollfd\b', Q+r'poll\s*\(', r'\bPOLLIN\b'],
 'pwd.h':[r'\bgetpw(uid|nam)(_r)?\s*\(', r'\bstruct passwd\b'],
 'signal.h':[r'\bstruct sigaction\b', G+r'(sigaction|sigemptyset|sigaddset|pthread_sigmask|sigprocmask)\s*\(', Q+r'kill\s*\('],
 'sys/file.h':[Q+r'flock\s*\(', r'\bLOCK_(EX|SH|NB|UN)\b'],
 'sys/eventfd.h':[r'\beventfd\s*\('],
}
alts={'sys/vfs.h':['sys/vfs.h','sys/statfs.h'],'signal.h':['signal.h','csignal'],'stdio.h':['stdio.h','cstdio'],'sys/syscall.h':['sys/syscall.h','syscall.h']}
missing=0
for f in files:
    t=open(f,encoding='utf-8',errors='replace').read()
    code=re.sub(r'/\*.*?\*/','',t,flags=re.S)
    code=re.sub(r'//[^\n]*','',code)
    code=re.sub(r'R"(\w*)\(.*?\)\1"','""',code,flags=re.S)
    code=re.sub(r'"(?:\\.|[^"\\\n])*"','""',code)
    code=re.sub(r"'(?:\\.|[^'\\\n])'","''",code)
    incs=set(re.findall(r'#\s*include\s*[<"]([^>"]+)[>"]',t))
    for h,pats in rules.items():
        for p in pats:
            m=re.search(p,code)
            if m:
                if not any(a in incs for a in alts.get(h,[h])):
                    print(f"{os.path.relpath(f,root)}: include <{h}> for '{m.group(0)}'")
                    missing+=1
                break
print(f"{len(files)} sources read, {missing} missing system includes")
sys.exit(1 if missing else 0)
