-- Steps may meet a database that already has what they make (tests set versions back), so
-- every statement can run twice.
-- Who did what: one row for every write of the program, added in the same transaction as the
-- write. The program only ever inserts here.
create table if not exists sys_czrz (
    id       {{identity}},
    czsj     {{datetime}} not null,
    yonghdm  varchar(12),
    gongzz   varchar(50),
    dongz    varchar(20) not null,
    bianh    varchar(10) {{ci}},
    qavo_id  integer,
    shuom    varchar(200)
);
create index if not exists ix_sys_czrz_czsj on sys_czrz (czsj);
create index if not exists ix_sys_czrz_bianh on sys_czrz (bianh);
