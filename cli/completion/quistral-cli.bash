# bash completion for quistral-cli and nembrin-cli.

_quistral_cli()
{
    local cur prev words cword
    _init_completion || return
    case $prev in
        -s | --scan)
            COMPREPLY=($(compgen -W "$(command ls /sys/class/net 2>/dev/null)" -- "$cur"))
            return
            ;;
        --vendor-data)
            _filedir -d
            return
            ;;
        -t | --timeout | --count)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-4 -6 -p --probe -t --timeout -n --numeric -s --scan --force -w --watch
            --count -j --json --vendor-data --no-vendor -h --help -V --version' -- "$cur"))
        return
    fi
    _known_hosts_real -- "$cur"
} && complete -F _quistral_cli quistral-cli
