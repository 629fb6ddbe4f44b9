-- A new database holds one empty centre row; the administrator names the centre in the
-- program before the first report is printed.
insert into qavo_pgzx (danwdm, danwmc, dizl, lianxfs, beiz) values (null, null, null, null, null);
