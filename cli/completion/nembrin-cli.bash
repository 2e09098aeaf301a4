# bash completion for nembrin-cli.

_nembrin_cli()
{
    local cur prev words cword
    _init_completion || return
    case $prev in
        --vendor-data)
            _filedir -d
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-a --all -b --brief -j --json --vendor-data --no-vendor -h --help
            -V --version' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$(command ls /sys/class/net 2>/dev/null)" -- "$cur"))
} && complete -F _nembrin_cli nembrin-cli
